// Runs one of the real programs as a child process, the way a user or a script would: with
// arguments, a working directory, bytes on standard input, and either no controlling terminal
// or a pseudo-terminal that records what it showed.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tc::testing {

// The programs under test, the shipped examples, and the banner that starts the runs of the
// English build.
inline const std::string Tessmore = TESSMORE_PATH;
inline const std::string Kolvarin = KOLVARIN_PATH;
inline const std::string Examples = EXAMPLES_DIR;
// Preloaded for points of the commit that need it (see commit_shim.cpp).
inline const std::string CommitShim = COMMIT_SHIM_PATH;
inline const std::string Banner =
    "\nConverter DBF(PBF)-TXT v.1.00\n"
    "Table files to text and back. Free to use and share.\n\n";

struct ProgramRun {
  ProgramRun(std::string program, std::vector<std::string> arguments, std::string directory = {})
      : program(std::move(program)),
        arguments(std::move(arguments)),
        directory(std::move(directory)) {}

  std::string program;
  std::vector<std::string> arguments;
  std::string directory;                     // working directory; empty for the current one
  std::optional<std::string> standardInput;  // none: /dev/null
  // Run on a pseudo-terminal: standard error goes there, and standard input comes from it
  // unless `standardInput` is given; standard output is a pipe.
  bool terminal = false;
  bool errorsToPipe = false;  // on a terminal, standard error a pipe all the same ("2> log")
  std::vector<std::string> environment;  // extra NAME=value entries
  // Called in the parent once the child runs, e.g. to send it a signal.
  std::function<void(int pid)> whileRunning;
  // The same on a terminal, with the pseudo-terminal's side that a user types into.
  std::function<void(int pid, int keyboard)> whileRunningOnTerminal;
  // Called in the child before exec, e.g. to close a descriptor.
  std::function<void()> inChild;
};

struct ProgramResult {
  int status = -1;       // exit status, or -1 when killed by a signal
  int signal = 0;        // the signal that ended it
  std::string output;    // standard output
  std::string errors;    // standard error
  std::string terminal;  // what the pseudo-terminal received
  // Bytes typed on the terminal that were left unread when the child ended, for the shell.
  int unreadTyping = 0;
  double seconds = 0;
};

ProgramResult runProgram(const ProgramRun& run);

// Waits until the process has a file in `directory` open other than `input`: its output,
// named or not. False when that did not happen within `timeout` (0: looks once).
bool waitForOutputOpen(int pid, const std::string& directory, const std::string& input,
                       std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Whether the process `pid` stopped (as commit_shim.cpp stops it) within a few seconds.
bool waitUntilStopped(int pid);

// A fresh directory under /tmp, removed by the destructor.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const;
  // Writes an output of an earlier run: its time is a day before now, older than the inputs
  // written since, so that it holds no newer work.
  void writeOlder(const std::string& name, const std::string& bytes) const;
  // Sets the modification time of `name` to `seconds` from now (negative for the past).
  void setTime(const std::string& name, long seconds) const;
  std::optional<std::string> read(const std::string& name) const;
  std::vector<std::string> entries() const;

 private:
  std::string path_;
};

std::string readFile(const std::string& path);

}  // namespace tc::testing
