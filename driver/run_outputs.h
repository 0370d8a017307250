// What one run may write. Each output at most once: a later name whose output this run has
// already written is refused, and the earlier output stays. When "-" is among the names,
// standard output holds a table too, so it may not be a file the run reads, and no named
// output may be the file standard output is open on.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace tc {

bool sameFile(const FileFacts& a, const FileFacts& b);

enum class OutputClash {
  None,
  ReplacesInput,   // standard output is standard input, or a file the run reads
  WrittenBefore,   // this run has written that output already
  StandardOutput,  // a named output is the file standard output is open on
};

class RunOutputs {
 public:
  // Looks at the standard streams and the named inputs once, before the first conversion.
  // With `allToStandardOutput` (-c) every output is standard output; with `textsFollow`,
  // texts that may follow each other there.
  RunOutputs(Platform& platform, const std::vector<std::string>& names,
             bool allToStandardOutput = false, bool textsFollow = false);

  // For "-", before anything is read.
  OutputClash checkStandardStreams() const;
  // For the output named `name`, as it is now (`output` does not exist for a new file).
  OutputClash checkNamed(const FileFacts& output, const std::string& name) const;
  // The output committed under a name, as it is then. A check commits nothing: the output it
  // would have written is known by the file it would replace, or else by its name.
  void wrote(const FileFacts& output, const std::string& checkedName = {});
  void wroteStandardOutput() { standardOutputWritten_ = true; }

 private:
  bool standardStreamsUsed_ = false;
  FileFacts standardInput_;
  FileFacts standardOutput_;  // kept only when it is a file
  std::vector<FileFacts> namedInputs_;
  // Device and inode of each output written, for runs of many thousand files.
  std::set<std::pair<std::uint64_t, std::uint64_t>> written_;
  std::set<std::string> checkedNew_;  // new outputs a check would have written
  bool standardOutputWritten_ = false;
  bool textsFollow_ = false;
};

}  // namespace tc
