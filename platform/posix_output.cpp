// Outputs of the real platform. An output is first an unnamed file in its directory
// (O_TMPFILE), so that even a killed run leaves nothing; on commit it is linked under the
// output name, or, where a file has that name, under a temporary name renamed over it. Where the
// file system has no unnamed files it is a named temporary file from the start, removed on failure
// and on the signals that end the process. Everything is done relative to a descriptor of the
// directory: the temporary name adds nothing to the length of the path, and a directory renamed
// during the run still gets its output, or loses its temporary file.
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "platform/kept_attributes.h"
#include "platform/posix_descriptors.h"
#include "platform/posix_platform.h"
#include "platform/signal_cleanup.h"

namespace tc {
namespace {

// Of a name cut to this length, so that ".NAME.XXXXXX" stays within any NAME_MAX.
constexpr std::size_t TemporaryStemLimit = 200;
constexpr int NameAttempts = 100;
// createUnnamed's answer when the file system (or the kernel) has no unnamed files.
constexpr int NoUnnamedFiles = -1;
// Writes this large get their room reserved first; a small file is written in one go.
constexpr std::size_t ReserveFrom = std::size_t{256} * 1024;

std::string temporaryName(const std::string& base) {
  static constexpr char Letters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char random[6];
  if (getrandom(random, sizeof random, GRND_NONBLOCK) != sizeof random) {
    static unsigned counter = 0;
    auto ticks = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    ticks ^= static_cast<unsigned long long>(getpid()) << 32 ^ ++counter * 0x9E3779B97F4A7C15ull;
    for (unsigned char& byte : random) {
      byte = static_cast<unsigned char>(ticks);
      ticks = ticks >> 8 | ticks << 56;
    }
  }
  std::string name(1, '.');
  name.append(base, 0, TemporaryStemLimit).append(1, '.');
  for (unsigned char byte : random) name += Letters[byte % (sizeof Letters - 1)];
  return name;
}

std::string procPath(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

class DirectoryOutput : public OutputFile {
 public:
  // Takes `directory`, a descriptor of the output's directory, and closes it.
  DirectoryOutput(int directory, std::string base)
      : directory_(directory), base_(std::move(base)) {}
  ~DirectoryOutput() override {
    if (fd_ != -1) close(fd_);
    if (!temporary_.empty() && !committed_) {
      unlinkat(directory_, temporary_.c_str(), 0);
      clearCleanupTarget();
    }
    close(directory_);
  }
  DirectoryOutput(const DirectoryOutput&) = delete;
  DirectoryOutput& operator=(const DirectoryOutput&) = delete;

  int fd() const { return fd_; }

  // 0, an errno value, or NoUnnamedFiles.
  int createUnnamed(unsigned mode) {
#ifdef O_TMPFILE
    int fd = openat(directory_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd == -1) {
      // EISDIR: a kernel that takes O_TMPFILE for O_DIRECTORY.
      if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return NoUnnamedFiles;
      return errno;
    }
    // It is named through /proc at commit; without /proc a named file is the safer start.
    struct stat link {};
    if (fstatat(AT_FDCWD, procPath(fd).c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0) {
      close(fd);
      return NoUnnamedFiles;
    }
    fd_ = fd;
    return 0;
#else
    (void)mode;
    return NoUnnamedFiles;
#endif
  }

  int createNamed(unsigned mode) {
    CleanupSignalsHeld held;
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
      std::string name = temporaryName(base_);
      int fd = openat(directory_, name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode);
      if (fd != -1) {
        fd_ = fd;
        temporary_ = std::move(name);
        setCleanupTarget(directory_, temporary_.c_str());
        return 0;
      }
      if (errno != EEXIST) return errno;
    }
    return EEXIST;
  }

  int write(const std::uint8_t* data, std::size_t size) override {
    reserve(size);
    if (int error = writeAll(fd_, data, size); error != 0) return error;
    written_ += size;
    return 0;
  }

  // Whether a file had the output's name when the output was made. Only an output that
  // replaces nothing has its room reserved. ext4 forces the data of a file renamed over
  // another to the disk before the rename is committed, so that a crash soon after leaves
  // the old file or the whole new one; it does so only for room it has not yet found, and
  // reserved room whose data never reached the disk reads back as zeros.
  void setNameTaken(bool taken) {
    nameTaken_ = taken;
    reserving_ = !taken;
  }

  int commit() override {
    if (!temporary_.empty()) return renameIntoPlace();
    // A name nobody had is given by a link, which never replaces: should a file have come by
    // that name since, the rename below replaces it, as it would an older output.
    if (!nameTaken_) {
      int error = linkAs(base_);
      if (error == 0) return closeLinked();
      if (error != EEXIST) return error;
    }
    // No signal between the link and its removal on failure, or between the link and the
    // rename, so that no temporary name can stay behind.
    CleanupSignalsHeld held;
    if (int error = linkUnderTemporaryName(); error != 0) return error;
    return renameIntoPlace();
  }

 private:
  // Gives a large block of a new output its room on the disk in one call before it is
  // written. Left to the write, ext4 reserves the room page by page, which is about a third
  // of what writing a new file costs the process; the size is kept, so nothing is left
  // behind the data.
  void reserve(std::size_t size) {
#ifdef FALLOC_FL_KEEP_SIZE
    if (!reserving_ || size < ReserveFrom) return;
    // A file system without the call, or without the room, is written as it is.
    if (fallocate(fd_, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(written_),
                  static_cast<off_t>(size)) != 0)
      reserving_ = false;
#else
    (void)size;
#endif
  }

  // Gives the unnamed file `name` in its directory: 0 or an errno value.
  int linkAs(const std::string& name) {
    if (linkat(AT_FDCWD, procPath(fd_).c_str(), directory_, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
      return 0;
    // Without /proc, a process allowed to may link the descriptor itself.
    if (errno == ENOENT && linkat(fd_, "", directory_, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    return errno;
  }

  int linkUnderTemporaryName() {
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
      std::string name = temporaryName(base_);
      int error = linkAs(name);
      if (error == 0) {
        temporary_ = std::move(name);
        setCleanupTarget(directory_, temporary_.c_str());
        return 0;
      }
      if (error != EEXIST) return error;
    }
    return EEXIST;
  }

  // Closes the output's descriptor, once: 0 or an errno value.
  int closeFile() {
    int fd = fd_;
    fd_ = -1;
    return close(fd) == 0 ? 0 : errno;
  }

  // The output is under its own name; a failed close (a network file system reporting a
  // lost write) takes the name back, leaving the directory as it was.
  int closeLinked() {
    if (int error = closeFile(); error != 0) {
      unlinkat(directory_, base_.c_str(), 0);
      return error;
    }
    committed_ = true;
    return 0;
  }

  int renameIntoPlace() {
    if (int error = closeFile(); error != 0) return error;
    if (renameat(directory_, temporary_.c_str(), directory_, base_.c_str()) != 0) return errno;
    committed_ = true;
    clearCleanupTarget();
    return 0;
  }

  int directory_;
  std::string base_;
  int fd_ = -1;
  std::string temporary_;  // the temporary file's name in the directory; empty while unnamed
  bool committed_ = false;
  bool nameTaken_ = true;
  std::uint64_t written_ = 0;
  bool reserving_ = false;
};

}  // namespace

Opened<OutputFile> PosixPlatform::createOutput(const std::string& name, unsigned newFileMode) {
  std::size_t slash = name.rfind('/');
  std::string directoryName = slash == std::string::npos ? "." : name.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  if (base.empty()) return {nullptr, EISDIR};
  // O_PATH: a directory the process may write and search but not read still takes outputs.
  int directory = open(directoryName.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (directory == -1) return {nullptr, errno};
  auto output = std::make_unique<DirectoryOutput>(directory, base);

  struct stat target {};
  if (fstatat(directory, base.c_str(), &target, 0) == 0 && S_ISDIR(target.st_mode))
    return {nullptr, EISDIR};
  struct stat old {};
  const bool exists = fstatat(directory, base.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  // A name too long is refused before any work, not when it is finally given.
  if (!exists && errno != ENOENT) return {nullptr, errno};
  output->setNameTaken(exists);
  const bool replaces = exists && S_ISREG(old.st_mode);
  if (replaces) {
    // A file nobody may write stays as it is, also for root.
    if ((old.st_mode & 0222) == 0) return {nullptr, EACCES};
    if (faccessat(directory, base.c_str(), W_OK, 0) != 0) return {nullptr, errno};
  }

  unsigned mode = replaces ? 0600 : newFileMode & 0777;
  int error = temporaries_ == TemporaryFiles::UnnamedWhereSupported ? output->createUnnamed(mode)
                                                                    : NoUnnamedFiles;
  if (error == NoUnnamedFiles) error = output->createNamed(mode);
  if (error == 0 && replaces) error = keepAttributes(directory, base.c_str(), old, output->fd());
  if (error != 0) return {nullptr, error};
  return {std::move(output), 0};
}

}  // namespace tc
