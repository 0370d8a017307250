// Outputs of the real platform. An output is first an unnamed file in its directory
// (O_TMPFILE), so that even a killed run leaves nothing; on commit it is linked under the
// output name, or, where a file has that name, under a temporary name renamed over it. Where the
// file system has no unnamed files it is a named temporary file from the start, removed on failure
// and on the signals that end the process. Everything is done relative to a descriptor of the
// directory: the temporary name adds nothing to the length of the path, and a directory renamed
// during the run still gets its output, or loses its temporary file. What had the name at the
// start is held open (O_PATH, the link itself), so that its inode, freed by a removal, cannot
// be handed to a file that then passes for it. A check holds and looks the same way and makes
// nothing.
#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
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
// An output this large that replaces a file has its data written out before it is named.
constexpr std::uint64_t WriteOutFrom = std::uint64_t{1} << 20;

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

// 0 when the process may write the regular file `name` described by `status`, else why not.
// A file nobody may write stays as it is, also for root.
int mayWrite(int directory, const char* name, const struct stat& status) {
  if ((status.st_mode & 0222) == 0) return EACCES;
  if (faccessat(directory, name, W_OK, 0) != 0) return errno;
  return 0;
}

class DirectoryOutput : public OutputFile {
 public:
  // Takes `directory`, a descriptor of the output's directory, and `held`, one of what had the
  // name when the output was made (-1 for nothing), and closes them. `old` is that entry's
  // status; `newMode` the permissions of a new output, the umask applied.
  DirectoryOutput(int directory, std::string base, int held, std::optional<struct stat> old,
                  unsigned newMode, const OutputRules& rules, bool sync)
      : directory_(directory),
        base_(std::move(base)),
        held_(held),
        old_(old),
        newMode_(newMode),
        modified_(rules.modified),
        checkOnly_(rules.checkOnly),
        sync_(sync),
        reserving_(!old) {}
  ~DirectoryOutput() override {
    if (fd_ != -1) close(fd_);
    if (!temporary_.empty() && !committed_) {
      unlinkat(directory_, temporary_.c_str(), 0);
      clearCleanupTarget();
    }
    if (held_ != -1) close(held_);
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
    if (checkOnly_) return 0;
    reserve(size);
    if (int error = writeAll(fd_, data, size); error != 0) return error;
    written_ += size;
    return 0;
  }

  // The rules of the start hold at the end: the name is looked at again, the new file gets
  // what the old one has now, and with signals held the name is looked at once more just
  // before it is given. A signal that came in the meantime ends the process with nothing
  // named; one that comes during the link and the rename ends it right after them.
  int commit() override {
    bool replacing = false;
    struct stat now {};
    if (int error = checkName(replacing, now); error != 0 || checkOnly_) return error;
    if (!sync_ && writesOut(replacing)) {
      if (fdatasync(fd_) != 0) return errno;
      // Writing out may take seconds: what is there now is what counts.
      if (int error = checkName(replacing, now); error != 0) return error;
    }
    if (int error = takeAttributes(replacing, now); error != 0) return error;
    if (modified_) {
      const struct timespec times[2] = {{0, UTIME_OMIT},
                                        {static_cast<time_t>(*modified_ / 1'000'000'000),
                                         static_cast<long>(*modified_ % 1'000'000'000)}};
      if (futimens(fd_, times) != 0) return errno;
    }
    int directoryToSync = -1;
    if (sync_) {
      if (fsync(fd_) != 0) return errno;
      // Opened before anything is named, so that a directory that cannot be synced fails the
      // commit while the older output still stands.
      directoryToSync = openat(directory_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (directoryToSync == -1) return errno;
    }
    int error = 0;
    {
      CleanupSignalsHeld held;
      error = checkName(replacing, now);
      if (error == 0 && held.signalWaiting()) error = EINTR;
      if (error == 0) error = giveName(replacing);
    }
    if (directoryToSync != -1) {
      // The output has its name by now: a failed sync of the directory takes nothing back.
      if (error == 0 && fsync(directoryToSync) != 0) directorySyncError_ = errno;
      close(directoryToSync);
    }
    return error;
  }

  int directorySyncError() const override {
    return directorySyncError_;
  }

  // A check's answer to whether the output could be created in its directory, before the
  // commit's own looks.
  int mayCreate() const {
    return faccessat(directory_, ".", W_OK | X_OK, 0) == 0 ? 0 : errno;
  }

 private:
  // 0 when the output may take its name now, else why not: a file that came by the name
  // since the output was made (EEXIST), or an older output that may no longer be written.
  // `replacing` tells whether the older output is still there to be replaced. The older one
  // is held open since, so no file that came meanwhile can have its device and inode.
  int checkName(bool& replacing, struct stat& now) const {
    if (fstatat(directory_, base_.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return errno;
      // An older output removed meanwhile leaves a name nobody has.
      replacing = false;
      return 0;
    }
    if (!old_ || now.st_dev != old_->st_dev || now.st_ino != old_->st_ino) return EEXIST;
    replacing = true;
    return S_ISREG(now.st_mode) ? mayWrite(directory_, base_.c_str(), now) : 0;
  }

  // A replaced file's owner, attributes and permissions as they are now; the permissions of
  // a new output where the older one went away.
  int takeAttributes(bool replacing, const struct stat& now) {
    if (!old_ || !S_ISREG(old_->st_mode)) return 0;
    if (replacing) return keepAttributes(directory_, base_.c_str(), now, fd_);
    return fchmod(fd_, newMode_) == 0 ? 0 : errno;
  }

  // The data of a large output that replaces a file is written out before it is named: ext4
  // would write it out during the rename, and the temporary name would live all that time.
  bool writesOut(bool replacing) const {
    return replacing && written_ >= WriteOutFrom;
  }

  int giveName(bool replacing) {
    if (!temporary_.empty()) return replacing ? renameIntoPlace() : renameWithoutReplacing();
    if (!replacing) {
      // A link never replaces: a file that came by the name since stays, and wins.
      int error = linkAs(base_);
      return error == 0 ? closeLinked() : error;
    }
    if (int error = linkUnderTemporaryName(); error != 0) return error;
    return renameIntoPlace();
  }

  // Gives a large block of a new output its room on the disk in one call before it is
  // written. Left to the write, ext4 reserves the room page by page, which is about a third
  // of what writing a new file costs the process; the size is kept, so nothing is left
  // behind the data. Only an output that replaces nothing has its room reserved: reserved
  // room whose data never reached the disk reads back as zeros after a crash, and ext4
  // forces out the data of a file renamed over another only for room it has not yet found.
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

  void renamed() {
    committed_ = true;
    clearCleanupTarget();
  }

  int renameIntoPlace() {
    if (int error = closeFile(); error != 0) return error;
    if (renameat(directory_, temporary_.c_str(), directory_, base_.c_str()) != 0) return errno;
    renamed();
    return 0;
  }

  // A named temporary file that becomes a new output: a file that came by the name since
  // stays (EEXIST).
  int renameWithoutReplacing() {
    if (int error = closeFile(); error != 0) return error;
    const char* from = temporary_.c_str();
    const char* to = base_.c_str();
    if (renameat2(directory_, from, directory_, to, RENAME_NOREPLACE) == 0) {
      renamed();
      return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the flag: a second name, which never replaces, then the first
    // one goes; one without links either relies on the look just taken.
    if (linkat(directory_, from, directory_, to, 0) == 0) {
      unlinkat(directory_, from, 0);
      renamed();
      return 0;
    }
    if (errno == EEXIST) return errno;
    return renameIntoPlace();
  }

  int directory_;
  std::string base_;
  int held_;
  std::optional<struct stat> old_;
  unsigned newMode_;
  std::optional<std::int64_t> modified_;
  bool checkOnly_;
  bool sync_;
  int directorySyncError_ = 0;
  int fd_ = -1;
  std::string temporary_;  // the temporary file's name in the directory; empty while unnamed
  bool committed_ = false;
  std::uint64_t written_ = 0;
  bool reserving_;
};

}  // namespace

Opened<OutputFile> PosixPlatform::createOutput(const std::string& name, const OutputRules& rules) {
  std::size_t slash = name.rfind('/');
  std::string directoryName = slash == std::string::npos ? "." : name.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  if (base.empty()) return {nullptr, EISDIR};
  // O_PATH: a directory the process may write and search but not read still takes outputs.
  int directory = open(directoryName.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (directory == -1) return {nullptr, errno};

  struct stat target {};
  if (fstatat(directory, base.c_str(), &target, 0) == 0 && S_ISDIR(target.st_mode)) {
    close(directory);
    return {nullptr, EISDIR};
  }
  // What has the name is held, a link itself and not its target, until the output goes.
  std::optional<struct stat> old;
  const int held = openat(directory, base.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  // A name too long is refused before any work, not when it is finally given.
  int error = held == -1 && errno != ENOENT ? errno : 0;
  if (struct stat status{}; held != -1) {
    if (fstat(held, &status) == 0)
      old = status;
    else
      error = errno;
  }
  const bool replaces = old && S_ISREG(old->st_mode);
  if (error == 0 && replaces) error = mayWrite(directory, base.c_str(), *old);
  if (error != 0) {
    if (held != -1) close(held);
    close(directory);
    return {nullptr, error};
  }
  // Read without a change, as nothing else runs alongside.
  const mode_t mask = umask(0);
  umask(mask);
  const unsigned newMode = rules.newFileMode & 0777 & ~mask;
  auto output =
      std::make_unique<DirectoryOutput>(directory, base, held, old, newMode, rules, syncOutputs_);
  if (rules.checkOnly) {
    error = output->mayCreate();
    if (error != 0) return {nullptr, error};
    return {std::move(output), 0};
  }

  // A replacement is written private; it takes the older file's permissions at commit.
  unsigned mode = replaces ? 0600 : rules.newFileMode & 0777;
  error = temporaries_ == TemporaryFiles::UnnamedWhereSupported ? output->createUnnamed(mode)
                                                                : NoUnnamedFiles;
  if (error == NoUnnamedFiles) error = output->createNamed(mode);
  if (error != 0) return {nullptr, error};
  return {std::move(output), 0};
}

}  // namespace tc
