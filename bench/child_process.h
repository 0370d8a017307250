// Runs a program as a child process and measures it as the kernel accounts it: wall time,
// CPU time (user and system) and peak resident memory.
#pragma once

#include <string>
#include <vector>

namespace tc::bench {

struct ChildRun {
  std::string program;  // a path, or a name looked up in PATH
  std::vector<std::string> arguments;
  std::string directory;       // working directory; empty for the current one
  std::string standardOutput;  // a file created for it; empty for /dev/null
  std::string standardError;   // appended to; empty for /dev/null
};

struct Measured {
  int status = -1;      // exit status; -1 when it did not exit
  std::string failure;  // how it did not run or did not exit, if so
  double seconds = 0;   // wall time, from before fork to the end of wait4
  double userSeconds = 0;
  double systemSeconds = 0;
  long peakKiB = 0;  // ru_maxrss
  double cpuSeconds() const { return userSeconds + systemSeconds; }
  bool succeeded() const { return failure.empty() && status == 0; }
};

// The child has no controlling terminal (it runs in a session of its own) and reads
// /dev/null, as in a script or a job; so programs never stop for a terminal.
Measured runMeasured(const ChildRun& run);

}  // namespace tc::bench
