// A failed file operation as a value: the file as the user named it and the system's reason.
// The latch keeps the first one of a run; every later operation of the run sees it is set.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace tc {

// Which file failed: one named by the user, standard input or output (the name "-"), or a
// scratch file (its directory the path).
enum class FileRole { Named, StandardInput, StandardOutput, Scratch };

// What went wrong besides the system's reason: a commit may fail for one of its own.
enum class FileFault {
  System,
  CameByName,          // another file took the output's name during the run
  DirectoryNotSynced,  // the output is in place, its directory could not be synced (`code`)
};

struct FileError {
  std::string path;  // as the user named it; empty for the standard streams
  int code = 0;      // errno value
  FileRole role = FileRole::Named;
  FileFault fault = FileFault::System;
};

class FileErrorLatch {
 public:
  void set(FileError error) {
    if (!error_) error_ = std::move(error);
  }
  bool isSet() const { return error_.has_value(); }
  const std::optional<FileError>& error() const { return error_; }

 private:
  std::optional<FileError> error_;
};

}  // namespace tc
