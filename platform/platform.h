// What the program needs from the system: a console, a pause, and files. The driver and the
// conversions see only this interface; PosixPlatform is the real one and FakePlatform keeps
// everything in memory for tests.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tc {

// What a name refers to, following symbolic links.
struct FileFacts {
  bool exists = false;
  bool isDirectory = false;
  bool isRegular = false;
  std::uint64_t size = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  unsigned permissions = 0;   // the mode's 0777 bits
  std::int64_t modified = 0;  // the modification time, in nanoseconds since 1970
  // Why the name could not be looked up (an errno value), when exists is false for another
  // reason than a name that is not there (ENOENT, ENOTDIR): EACCES, ELOOP, ENAMETOOLONG...
  int error = 0;
};

struct ReadResult {
  std::size_t count = 0;  // 0 at the end of the file
  int error = 0;          // errno value, 0 on success
};

class InputFile {
 public:
  virtual ~InputFile() = default;
  virtual ReadResult read(std::uint8_t* buffer, std::size_t capacity) = 0;
  // Identity and size of the open file itself.
  virtual FileFacts facts() const = 0;
};

// An output that becomes visible under its name only when committed: until then it is a
// temporary file in the name's directory, unnamed where the file system allows it, removed
// when the object goes without a commit.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // Writes all bytes; returns 0 or an errno value.
  virtual int write(const std::uint8_t* data, std::size_t size) = 0;
  // Names the output: 0 or an errno value, the name then as it was.
  virtual int commit() = 0;
  // After a commit that named the output under --sync: 0, or why its directory could not be
  // synced. The output is then in place, but its name may not outlive a crash of the system.
  virtual int directorySyncError() const { return 0; }
};

// How an output is made and named.
struct OutputRules {
  // The permission bits of a new file, less the umask; a replaced file keeps its own.
  unsigned newFileMode = 0644;
  // The modification time the output takes when it is named (nanoseconds since 1970);
  // none leaves it the time of the writing.
  std::optional<std::int64_t> modified;
  // A check of the output alone: everything is looked at as for a real output, at the start
  // and again at the commit, and the older output is held the same way, but nothing is
  // created, written or named. Writes are dropped; the commit only looks.
  bool checkOnly = false;
};

// A file without a name, for input that must be read twice: written once, then read back
// from its start. It is gone when the object goes, also after a crash.
class ScratchFile {
 public:
  virtual ~ScratchFile() = default;
  // Writes all bytes at the end; returns 0 or an errno value.
  virtual int write(const std::uint8_t* data, std::size_t size) = 0;
  // Everything written so far, from the start; the reader must not outlive this object.
  virtual std::unique_ptr<InputFile> readBack() = 0;
};

template <class File>
struct Opened {
  std::unique_ptr<File> file;
  int error = 0;  // errno value when file is empty
};

// Console text is either the catalog's (code page 866 bytes, shown in the locale's encoding)
// or native (file names and system reasons, written as they are).
enum class TextKind { Catalog, Native };

struct ConsolePiece {
  std::string_view text;
  TextKind kind;
};

// How a name is split into directories and the file's own name: by "/" alone, or by "\\" and
// "/" with a drive's "C:" kept whole.
enum class NameStyle { Posix, Windows };

class Platform {
 public:
  virtual ~Platform() = default;

  virtual NameStyle nameStyle() const { return NameStyle::Posix; }

  // The console is standard error. A message with its detail lines goes out in one write,
  // so that the lines of runs sharing one pipe or log never tear each other.
  virtual void writeConsole(std::span<const ConsolePiece> pieces) = 0;
  // Text for standard output (the help, the version), encoded as console text is; all of it
  // in one write. Returns 0 or an errno value.
  virtual int writeStandardOutput(std::span<const ConsolePiece> pieces) = 0;
  // True when the console is an interactive terminal (progress can be redrawn in place).
  virtual bool consoleIsTerminal() const = 0;
  virtual bool standardInputIsTerminal() const = 0;
  virtual bool standardOutputIsTerminal() const = 0;
  // Waits `duration`; a key pressed on the terminal of standard input ends it early, and
  // what was typed is discarded, never left for the shell. An interrupt from the keyboard
  // (Ctrl-C) ends it too and is spent on it, so that the run ends with its own status.
  virtual void pause(std::chrono::milliseconds duration) = 0;
  virtual std::chrono::steady_clock::time_point now() = 0;

  virtual FileFacts lookUp(const std::string& name) = 0;
  virtual Opened<InputFile> openInput(const std::string& name) = 0;
  // As openInput, but the open itself never waits (for the writer of a FIFO, for a device):
  // for a file read a second time, which must be the regular file it was the first time.
  virtual Opened<InputFile> openInputNow(const std::string& name) = 0;
  // Refuses a directory and an existing file without any write permission bit; replaces a
  // symbolic link itself, never its target. A replaced file keeps its permissions (set-id
  // and sticky bits aside), its extended attributes, or the commit fails, and, where the
  // process may set them, its owner and group; a new file takes the permission bits of
  // `rules` less the umask.
  // What has the name when the output is made (a file, a link) is held from then on, not
  // named: at the commit the name must still lead to that very entry, or to nothing. Anything
  // else that came by the name since is never replaced (EEXIST), nor an older output whose
  // write permission was taken away (EACCES).
  virtual Opened<OutputFile> createOutput(const std::string& name, const OutputRules& rules) = 0;
  // Standard input and output as files, for the name "-"; EBADF when the descriptor was
  // closed when the program started.
  virtual Opened<InputFile> openStandardInput() = 0;
  // Standard input read once more from where its first opening found it, when it is a
  // regular file; ESPIPE when it cannot be read again.
  virtual Opened<InputFile> openStandardInputAgain() = 0;
  virtual Opened<OutputFile> openStandardOutput() = 0;
  // What the standard streams are open on; nothing when closed at start.
  virtual FileFacts standardInputFacts() = 0;
  virtual FileFacts standardOutputFacts() = 0;
  // A scratch file in the directory scratchDirectory() names.
  virtual Opened<ScratchFile> createScratchFile() = 0;
  // Where scratch files are made, as messages name it: the directory $TMPDIR names, or /tmp.
  virtual std::string scratchDirectory() const = 0;
  // From now on each output is made durable on commit: synced before it is named, and its
  // directory after, so that it outlives a crash of the system.
  virtual void syncOutputs() = 0;
};

}  // namespace tc
