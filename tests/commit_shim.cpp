// Preloaded into the real program by tests, to reach points of the commit that no outside
// event can hit on time. Set by the environment:
// - TC_SHIM_STOP_AT=fstatat, linkat or renameat: the first such call made while SIGTERM is
//   held back stops the process (SIGSTOP) before it is made, so that the test can send a
//   signal at that very point and let it go on;
// - TC_SHIM_FAIL_XATTR=NAME: setting the extended attribute NAME on an open file fails with
//   EOPNOTSUPP, as on a file system that does not keep it;
// - TC_SHIM_LOG=PATH: each fsync, fdatasync, linkat and renameat is told in the file PATH,
//   one line each ("fsync file", "fsync directory", "fdatasync file", "link", "rename");
// - TC_SHIM_FAIL_DIRECTORY_SYNC=1: fsync of a directory fails with EIO;
// - TC_SHIM_FAIL_PREAD=1: every pread fails with EIO (the reads of a scratch file);
// - TC_SHIM_STOP_AT_SECOND_OPEN=NAME: the second open() of the path NAME stops the process
//   (SIGSTOP) before it is made, so that the test can change the file between two readings.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

template <class Function>
Function real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool stopped = false;

void log(const char* what) {
  const char* path = std::getenv("TC_SHIM_LOG");
  if (path == nullptr) return;
  int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd == -1) return;
  [[maybe_unused]] ssize_t written = write(fd, what, std::strlen(what));
  [[maybe_unused]] ssize_t ended = write(fd, "\n", 1);
  close(fd);
}

void logSync(const char* call, int fd) {
  struct stat status {};
  const bool directory = fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
  char line[64];
  std::snprintf(line, sizeof line, "%s %s", call, directory ? "directory" : "file");
  log(line);
}

void stopIfAt(const char* function) {
  const char* at = std::getenv("TC_SHIM_STOP_AT");
  if (stopped || at == nullptr || std::strcmp(at, function) != 0) return;
  sigset_t held;
  if (pthread_sigmask(SIG_BLOCK, nullptr, &held) != 0 || sigismember(&held, SIGTERM) != 1) return;
  stopped = true;
  raise(SIGSTOP);
}

}  // namespace

extern "C" {

int fstatat(int directory, const char* name, struct stat* status, int flags) {
  stopIfAt("fstatat");
  return real<int (*)(int, const char*, struct stat*, int)>("fstatat")(directory, name, status,
                                                                       flags);
}

int fsync(int fd) {
  logSync("fsync", fd);
  struct stat status {};
  if (std::getenv("TC_SHIM_FAIL_DIRECTORY_SYNC") != nullptr && fstat(fd, &status) == 0 &&
      S_ISDIR(status.st_mode)) {
    errno = EIO;
    return -1;
  }
  return real<int (*)(int)>("fsync")(fd);
}

namespace {

int opensOfName = 0;

void stopAtSecondOpen(const char* path) {
  const char* name = std::getenv("TC_SHIM_STOP_AT_SECOND_OPEN");
  if (name != nullptr && std::strcmp(name, path) == 0 && ++opensOfName == 2) raise(SIGSTOP);
}

}  // namespace

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
  if (std::getenv("TC_SHIM_FAIL_PREAD") != nullptr) {
    errno = EIO;
    return -1;
  }
  return real<ssize_t (*)(int, void*, size_t, off_t)>("pread")(fd, buffer, count, offset);
}

ssize_t pread64(int fd, void* buffer, size_t count, off_t offset) {
  if (std::getenv("TC_SHIM_FAIL_PREAD") != nullptr) {
    errno = EIO;
    return -1;
  }
  return real<ssize_t (*)(int, void*, size_t, off_t)>("pread64")(fd, buffer, count, offset);
}

int open(const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const auto mode = static_cast<mode_t>(va_arg(rest, int));
  va_end(rest);
  stopAtSecondOpen(path);
  return real<int (*)(const char*, int, ...)>("open")(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const auto mode = static_cast<mode_t>(va_arg(rest, int));
  va_end(rest);
  stopAtSecondOpen(path);
  return real<int (*)(const char*, int, ...)>("open64")(path, flags, mode);
}

int fdatasync(int fd) {
  logSync("fdatasync", fd);
  return real<int (*)(int)>("fdatasync")(fd);
}

int linkat(int fromDirectory, const char* from, int toDirectory, const char* to, int flags) {
  log("link");
  stopIfAt("linkat");
  return real<int (*)(int, const char*, int, const char*, int)>("linkat")(fromDirectory, from,
                                                                          toDirectory, to, flags);
}

int renameat(int fromDirectory, const char* from, int toDirectory, const char* to) {
  log("rename");
  stopIfAt("renameat");
  return real<int (*)(int, const char*, int, const char*)>("renameat")(fromDirectory, from,
                                                                       toDirectory, to);
}

int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
  const char* failing = std::getenv("TC_SHIM_FAIL_XATTR");
  if (failing != nullptr && std::strcmp(failing, name) == 0) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return real<int (*)(int, const char*, const void*, size_t, int)>("fsetxattr")(fd, name, value,
                                                                                size, flags);
}

}  // extern "C"
