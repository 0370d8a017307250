// Child processes for the end-to-end tests: fork, optional pseudo-terminal, exec, and the
// collection of everything the child wrote until it ends.
#include "tests/program_runner.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace tc::testing {
namespace {

// Makes one read, so the callers loop. End of file, or an error such as EIO, clears `open`; EINTR
// and EAGAIN leave it set with nothing appended, which means "try again later".
void drainInto(int fd, std::string& sink, bool& open) {
  char buffer[65536];
  ssize_t count = read(fd, buffer, sizeof buffer);
  if (count > 0) {
    sink.append(buffer, static_cast<std::size_t>(count));
  } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
    open = false;
  }
}

}  // namespace

ProgramResult runProgram(const ProgramRun& run) {
  int outPipe[2], errPipe[2], inPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0 || pipe(inPipe) != 0) std::abort();
  auto started = std::chrono::steady_clock::now();
  int terminalFd = -1;
  // forkpty gives the child the terminal as descriptors 0, 1 and 2; the dup2 calls below then
  // replace just those that should be pipes.
  pid_t pid = run.terminal ? forkpty(&terminalFd, nullptr, nullptr, nullptr) : fork();
  if (pid == 0) {
    // Without a pseudo-terminal, a new session has no controlling terminal at all.
    if (!run.terminal) setsid();
    if (!run.terminal || run.standardInput) dup2(inPipe[0], 0);
    dup2(outPipe[1], 1);
    if (!run.terminal || run.errorsToPipe) dup2(errPipe[1], 2);
    for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1], inPipe[0], inPipe[1]}) close(fd);
    if (!run.directory.empty() && chdir(run.directory.c_str()) != 0) _exit(126);
    // putenv keeps the pointer rather than a copy, which holds here because `run` outlives the
    // exec.
    for (const std::string& entry : run.environment) putenv(const_cast<char*>(entry.c_str()));
    // An ignored signal stays ignored across exec, so the default is restored whatever the test
    // process had set.
    signal(SIGPIPE, SIG_DFL);
    // Comes after descriptors, directory and environment are set up, so the hook can still change
    // them.
    if (run.inChild) run.inChild();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(run.program.c_str()));
    for (const std::string& argument : run.arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(run.program.c_str(), argv.data());
    // _exit skips the exit handlers and stdio buffers inherited from the parent. A failed exec
    // shows up as status 127, a failed chdir as 126.
    _exit(127);
  }
  // Closed before the writer is forked: any copy of a write end left open would keep the reading
  // loop from seeing end of file.
  close(outPipe[1]);
  close(errPipe[1]);
  close(inPipe[0]);
  // Holding the terminal's other side open keeps what the child wrote readable after it ends.
  int heldSlave = -1;
  if (terminalFd != -1) {
    heldSlave = open(ptsname(terminalFd), O_RDWR | O_NOCTTY);
    // Non-blocking, so that the last drain after the child's end stops at EAGAIN instead of
    // hanging.
    fcntl(terminalFd, F_SETFL, fcntl(terminalFd, F_GETFL) | O_NONBLOCK);
  }
  if (run.standardInput) {
    // Feed standard input from a writer process so that a large input cannot block us.
    if (fork() == 0) {
      // A child that ends without reading all its input makes write fail with EPIPE, which ends
      // the loop, instead of killing the writer.
      signal(SIGPIPE, SIG_IGN);
      const std::string& bytes = *run.standardInput;
      std::size_t done = 0;
      while (done < bytes.size()) {
        ssize_t n = write(inPipe[1], bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      _exit(0);
    }
  }
  // With this copy closed, the child sees end of input when the writer exits, or at once when
  // there is no writer.
  close(inPipe[1]);
  // The hooks run before any output is collected, so a child that fills a pipe meanwhile blocks
  // until they return.
  if (run.whileRunning) run.whileRunning(pid);
  if (run.whileRunningOnTerminal && terminalFd != -1) run.whileRunningOnTerminal(pid, terminalFd);

  ProgramResult result;
  bool outOpen = true, errOpen = true, ttyOpen = terminalFd != -1;
  // The terminal is not part of the condition, since the held side keeps it from reaching its end.
  while (outOpen || errOpen) {
    // poll skips negative descriptors and reports no events for them, so a closed stream needs no
    // other handling.
    pollfd fds[3] = {{outOpen ? outPipe[0] : -1, POLLIN, 0},
                     {errOpen ? errPipe[0] : -1, POLLIN, 0},
                     {ttyOpen ? terminalFd : -1, POLLIN, 0}};
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents) drainInto(outPipe[0], result.output, outOpen);
    if (fds[1].revents) drainInto(errPipe[0], result.errors, errOpen);
    if (fds[2].revents) drainInto(terminalFd, result.terminal, ttyOpen);  // EIO at the end
  }
  int status = 0;
  while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
  }
  // The pipes can close while terminal output is still waiting; read on until a pass adds nothing.
  while (ttyOpen) {
    std::size_t before = result.terminal.size();
    drainInto(terminalFd, result.terminal, ttyOpen);
    if (result.terminal.size() == before) break;
  }
  if (heldSlave != -1) {
    // Asked after the child has ended, when it can take no more, and before the close.
    ioctl(heldSlave, FIONREAD, &result.unreadTyping);
    close(heldSlave);
  }
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  close(outPipe[0]);
  close(errPipe[0]);
  if (terminalFd != -1) close(terminalFd);
  result.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // An exit with 3 gives status 3 and signal 0; a SIGKILL leaves status at -1 and gives signal 9.
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

bool waitUntilStopped(int pid) {
  for (int attempt = 0; attempt < 5000; ++attempt) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The program name stands in parentheses and may itself hold spaces or ')', so the last one
    // counts: in "12 (a) b) T 1" the state is two characters after it.
    std::size_t end = line.rfind(')');
    if (end != std::string::npos && line.size() > end + 2 && line[end + 2] == 'T') return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

bool waitForOutputOpen(int pid, const std::string& directory, const std::string& input,
                       std::chrono::milliseconds timeout) {
  const std::string prefix = directory + "/";
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // The body comes before the deadline test, so a zero timeout still looks once.
  do {
    // Read with readdir: the entries vanish when the process ends.
    if (DIR* open = opendir(fds.c_str())) {
      bool found = false;
      while (dirent* entry = readdir(open)) {
        char target[4096];
        // readlinkat adds no terminating null, hence the explicit size. Entries that are not
        // links, "." and "..", fail and are skipped.
        ssize_t size = readlinkat(dirfd(open), entry->d_name, target, sizeof target);
        if (size <= 0) continue;
        std::string file(target, static_cast<std::size_t>(size));
        // The links show absolute, resolved paths, so `directory` must be given that way. The
        // slash in the prefix keeps "/tmp/a" from matching "/tmp/ab/x".
        found = found || (file.compare(0, prefix.size(), prefix) == 0 && file != prefix + input);
      }
      closedir(open);
      if (found) return true;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

ScratchDirectory::ScratchDirectory() {
  // A writable array, because mkdtemp replaces the X's in place.
  char pattern[] = "/tmp/tc-test-XXXXXX";
  path_ = mkdtemp(pattern);
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  // The error_code overload reports failure without throwing, as a destructor needs.
  std::filesystem::remove_all(path_, ignored);
}

void ScratchDirectory::write(const std::string& name, const std::string& bytes) const {
  std::ofstream(*this / name, std::ios::binary) << bytes;
}

void ScratchDirectory::writeOlder(const std::string& name, const std::string& bytes) const {
  write(name, bytes);
  // Must follow the write, which would set the time back to now; 86400 seconds is one day.
  setTime(name, -86400);
}

void ScratchDirectory::setTime(const std::string& name, long seconds) const {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  now.tv_sec += seconds;
  const struct timespec times[2] = {now, now};
  // Sets access and modification time alike, on a symbolic link itself rather than its target.
  utimensat(AT_FDCWD, (*this / name).c_str(), times, AT_SYMLINK_NOFOLLOW);
}

std::optional<std::string> ScratchDirectory::read(const std::string& name) const {
  std::ifstream in(*this / name, std::ios::binary);
  // A file that cannot be opened gives nullopt, an empty one an empty string, so tests can tell
  // them apart.
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> ScratchDirectory::entries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_))
    names.push_back(entry.path().filename().string());
  // Directory order is unspecified; sorting lets two listings be compared directly.
  std::sort(names.begin(), names.end());
  return names;
}

// Unlike ScratchDirectory::read, a file that cannot be opened gives an empty string here.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace tc::testing
