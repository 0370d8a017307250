// fork, exec and wait4. The peak memory a child reports includes what it inherited from the
// fork, so the benchmark keeps its own memory small (see Block).
#include "bench/child_process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

namespace tc::bench {
namespace {

double seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// In the child: puts `path` (or /dev/null) on descriptor `target`.
bool redirect(const std::string& path, int flags, int target) {
  int fd = open(path.empty() ? "/dev/null" : path.c_str(), path.empty() ? O_RDWR : flags, 0666);
  if (fd == -1) return false;
  if (fd != target) {
    if (dup2(fd, target) == -1) return false;
    close(fd);
  }
  return true;
}

}  // namespace

Measured runMeasured(const ChildRun& run) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(run.program.c_str()));
  for (const std::string& argument : run.arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  Measured measured;
  const auto started = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == -1) {
    measured.failure = std::string("fork: ") + std::strerror(errno);
    return measured;
  }
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    setsid();
    bool ready = (run.directory.empty() || chdir(run.directory.c_str()) == 0) &&
                 redirect(std::string(), O_RDONLY, STDIN_FILENO) &&
                 redirect(run.standardOutput, O_WRONLY | O_CREAT | O_TRUNC, STDOUT_FILENO) &&
                 redirect(run.standardError, O_WRONLY | O_CREAT | O_APPEND, STDERR_FILENO);
    if (ready) execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) == -1) {
    if (errno != EINTR) {
      measured.failure = std::string("wait4: ") + std::strerror(errno);
      return measured;
    }
  }
  measured.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  measured.userSeconds = seconds(usage.ru_utime);
  measured.systemSeconds = seconds(usage.ru_stime);
  measured.peakKiB = usage.ru_maxrss;
  if (WIFEXITED(status)) {
    measured.status = WEXITSTATUS(status);
    if (measured.status == 127) measured.failure = "could not start " + run.program;
  } else if (WIFSIGNALED(status)) {
    measured.failure = std::string("killed by signal ") + strsignal(WTERMSIG(status));
  }
  return measured;
}

}  // namespace tc::bench
