// What the real platform does beyond the shared contract: outputs unnamed until committed,
// a directory renamed under an open output, what a replaced output keeps, and a named
// temporary file removed by the signals that end the process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/posix_platform.h"

namespace tc {
namespace {

class Directory {
 public:
  Directory() {
    char pattern[] = "/tmp/posix-output-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~Directory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }
  void moveTo(const std::string& path) {
    ASSERT_EQ(rename(path_.c_str(), path.c_str()), 0);
    path_ = path;
  }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(*this / name, std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(*this / name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string path_;
};

int write(OutputFile& output, const std::string& bytes) {
  return output.write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

const TemporaryFiles BothKinds[] = {TemporaryFiles::UnnamedWhereSupported, TemporaryFiles::Named};

const char* kindName(TemporaryFiles temporaries) {
  return temporaries == TemporaryFiles::Named ? "named" : "unnamed";
}

TEST(PosixOutputTest, NothingIsNamedBeforeTheCommit) {
  for (TemporaryFiles temporaries : BothKinds) {
    SCOPED_TRACE(kindName(temporaries));
    Directory dir;
    dir.write("out", "old");
    PosixPlatform platform(temporaries);
    Opened<OutputFile> output = platform.createOutput(dir / "out", OutputRules());
    ASSERT_TRUE(output.file);
    ASSERT_EQ(write(*output.file, "new"), 0);
    // /tmp takes unnamed files; a named temporary file lies beside the output.
    EXPECT_EQ(dir.entries().size(), temporaries == TemporaryFiles::Named ? 2u : 1u);
    ASSERT_EQ(output.file->commit(), 0);
    output.file.reset();
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out"});
    EXPECT_EQ(dir.read("out"), "new");
  }
}

// The output stays with its directory: committed there, or removed from there.
TEST(PosixOutputTest, DirectoryRenamedUnderAnOpenOutput) {
  for (TemporaryFiles temporaries : BothKinds) {
    for (bool commit : {true, false}) {
      SCOPED_TRACE(std::string(kindName(temporaries)) + (commit ? ", committed" : ", dropped"));
      Directory dir;
      dir.write("out", "old");
      PosixPlatform platform(temporaries);
      Opened<OutputFile> output = platform.createOutput(dir / "out", OutputRules());
      ASSERT_TRUE(output.file);
      ASSERT_EQ(write(*output.file, "new"), 0);
      dir.moveTo(dir.path() + "-moved");
      if (commit) {
        ASSERT_EQ(output.file->commit(), 0);
      }
      output.file.reset();
      EXPECT_EQ(dir.entries(), std::vector<std::string>{"out"});
      EXPECT_EQ(dir.read("out"), commit ? "new" : "old");
    }
  }
}

// An access ACL in the form the kernel stores it: version 2, then (tag, permissions, id).
std::string accessAcl(std::uint32_t user) {
  struct Entry {
    std::uint16_t tag, permissions;
    std::uint32_t id;
  };
  constexpr std::uint32_t None = 0xFFFFFFFF;
  const Entry entries[] = {
      {0x01, 6, None}, {0x02, 6, user}, {0x04, 4, None}, {0x10, 6, None}, {0x20, 4, None}};
  std::string bytes;
  auto put = [&bytes](auto value) {
    for (std::size_t i = 0; i < sizeof value; ++i) bytes += static_cast<char>(value >> (8 * i));
  };
  put(std::uint32_t{2});
  for (const Entry& entry : entries) {
    put(entry.tag);
    put(entry.permissions);
    put(entry.id);
  }
  return bytes;
}

std::string attribute(const std::string& path, const char* name) {
  char value[256];
  ssize_t size = getxattr(path.c_str(), name, value, sizeof value);
  return size < 0 ? std::string("(none)") : std::string(value, static_cast<std::size_t>(size));
}

TEST(PosixOutputTest, ReplacedOutputKeepsOwnerAttributesAndAcl) {
  for (TemporaryFiles temporaries : BothKinds) {
    SCOPED_TRACE(kindName(temporaries));
    Directory dir;
    dir.write("out", "old");
    const std::string old = dir / "out";
    chmod(old.c_str(), 0640);
    const std::string acl = accessAcl(65534);
    ASSERT_EQ(setxattr(old.c_str(), "user.origin", "kept", 4, 0), 0) << std::strerror(errno);
    if (setxattr(old.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
      GTEST_SKIP() << "/tmp has no ACLs: " << std::strerror(errno);
    }
    const bool root = geteuid() == 0;
    if (root) {
      ASSERT_EQ(chown(old.c_str(), 65534, 65534), 0);
    }
    struct stat before {};
    ASSERT_EQ(stat(old.c_str(), &before), 0);

    PosixPlatform platform(temporaries);
    Opened<OutputFile> output = platform.createOutput(old, OutputRules());
    ASSERT_TRUE(output.file);
    ASSERT_EQ(write(*output.file, "new"), 0);
    ASSERT_EQ(output.file->commit(), 0);
    output.file.reset();

    struct stat after {};
    ASSERT_EQ(stat(old.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(dir.read("out"), "new");
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    EXPECT_EQ(attribute(old, "user.origin"), "kept");
    EXPECT_EQ(attribute(old, "system.posix_acl_access"), acl);
    if (root) {
      EXPECT_EQ(after.st_uid, 65534u);
      EXPECT_EQ(after.st_gid, 65534u);
    }
  }
}

// An ACL the directory hands down is not one the old file had.
TEST(PosixOutputTest, ReplacedOutputGetsNoAclItDidNotHave) {
  Directory dir;
  const std::string defaultAcl = accessAcl(65534);
  if (setxattr(dir.path().c_str(), "system.posix_acl_default", defaultAcl.data(), defaultAcl.size(),
               0) != 0)
    GTEST_SKIP() << "/tmp has no ACLs: " << std::strerror(errno);
  // Created before the default ACL would apply to it: removed and written again after.
  dir.write("out", "old");
  const std::string old = dir / "out";
  removexattr(old.c_str(), "system.posix_acl_access");
  chmod(old.c_str(), 0640);
  PosixPlatform platform;
  Opened<OutputFile> output = platform.createOutput(old, OutputRules());
  ASSERT_TRUE(output.file);
  ASSERT_EQ(output.file->commit(), 0);
  output.file.reset();
  EXPECT_EQ(attribute(old, "system.posix_acl_access"), "(none)");
  struct stat after {};
  ASSERT_EQ(stat(old.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
}

// Runs `body` in a child process and gives its wait status.
template <class Body>
int inChild(Body body) {
  pid_t pid = fork();
  if (pid == 0) {
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    body();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST(PosixOutputTest, SignalsRemoveANamedTemporaryFile) {
  for (int signalNumber : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                           SIGPROF, SIGXCPU, SIGIO, SIGPWR, SIGRTMIN + 3, SIGRTMAX}) {
    SCOPED_TRACE(signalNumber);
    Directory dir;
    dir.write("out", "old");
    int status = inChild([&] {
      PosixPlatform platform(TemporaryFiles::Named);
      Opened<OutputFile> output = platform.createOutput(dir / "out", OutputRules());
      if (!output.file || write(*output.file, "partial") != 0 || dir.entries().size() != 2)
        _exit(1);
      kill(getpid(), signalNumber);
      _exit(2);
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signalNumber);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out"});
    EXPECT_EQ(dir.read("out"), "old");
  }
}

// The file size limit makes the write fail, as a full disk would; the process lives on. A
// large block has its room reserved before it is written, which must fail the same way.
TEST(PosixOutputTest, WriteBeyondTheFileSizeLimitFails) {
  for (TemporaryFiles temporaries : BothKinds) {
    for (std::size_t size : {std::size_t{8192}, std::size_t{1} << 20}) {
      SCOPED_TRACE(std::string(kindName(temporaries)) + ", " + std::to_string(size));
      Directory dir;
      int status = inChild([&] {
        rlimit small{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &small);
        PosixPlatform platform(temporaries);
        Opened<OutputFile> output = platform.createOutput(dir / "out", OutputRules());
        if (!output.file) _exit(1);
        int error = write(*output.file, std::string(size, 'x'));
        output.file.reset();
        _exit(error == EFBIG ? 0 : 2);
      });
      ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
      EXPECT_EQ(WEXITSTATUS(status), 0);
      EXPECT_TRUE(dir.entries().empty());
    }
  }
}

// Blocks large enough to have their room reserved first: the file holds exactly what was
// written, and no room is left reserved behind it.
TEST(PosixOutputTest, LargeBlocksLeaveNoRoomBehindTheData) {
  Directory dir;
  PosixPlatform platform;
  Opened<OutputFile> output = platform.createOutput(dir / "out", OutputRules());
  ASSERT_TRUE(output.file);
  std::string expected;
  for (char fill : {'a', 'b', 'c'}) {
    std::string block((std::size_t{1} << 20) + 7, fill);
    ASSERT_EQ(write(*output.file, block), 0);
    expected += block;
  }
  ASSERT_EQ(write(*output.file, "tail"), 0);
  expected += "tail";
  ASSERT_EQ(output.file->commit(), 0);
  output.file.reset();
  EXPECT_EQ(dir.read("out"), expected);
  struct stat written {};
  ASSERT_EQ(stat((dir / "out").c_str(), &written), 0);
  // Allocation goes by blocks of the file system; a few of them over the size is rounding.
  EXPECT_LE(static_cast<std::uint64_t>(written.st_blocks) * 512, expected.size() + 64 * 1024);
}

// The extents of a file as the file system reports them, by their flags.
struct ExtentKinds {
  bool unwritten = false;  // room reserved, its data not yet on the disk
  bool delayed = false;    // data whose room the file system has yet to find
};

ExtentKinds extentKinds(const std::string& path) {
  ExtentKinds kinds;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd == -1) return kinds;
  constexpr unsigned Extents = 64;
  std::vector<std::uint8_t> request(sizeof(fiemap) + Extents * sizeof(fiemap_extent));
  auto* map = reinterpret_cast<fiemap*>(request.data());
  map->fm_length = FIEMAP_MAX_OFFSET;
  map->fm_extent_count = Extents;
  if (ioctl(fd, FS_IOC_FIEMAP, map) == 0) {
    for (unsigned i = 0; i < map->fm_mapped_extents; ++i) {
      kinds.unwritten |= (map->fm_extents[i].fe_flags & FIEMAP_EXTENT_UNWRITTEN) != 0;
      kinds.delayed |= (map->fm_extents[i].fe_flags & FIEMAP_EXTENT_DELALLOC) != 0;
    }
  }
  close(fd);
  return kinds;
}

// An output renamed over an older file is left to ext4's delayed allocation, which puts the
// data of a file renamed over another on the disk before the rename is committed; only an
// output that replaces nothing has its room reserved. Seen on the named temporary file
// before the commit: reserved room shows as unwritten, room yet to be found as delayed.
TEST(PosixOutputTest, OnlyAnOutputThatReplacesNothingHasItsRoomReserved) {
  Directory dir;
  struct statfs system {};
  if (statfs(dir.path().c_str(), &system) != 0 || system.f_type != 0xEF53)
    GTEST_SKIP() << "not on ext4";
  // ext4 without extents (as ext3 is) reserves no room.
  int probe = open((dir / "probe").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_NE(probe, -1);
  const bool reserves = fallocate(probe, FALLOC_FL_KEEP_SIZE, 0, 4096) == 0;
  close(probe);
  std::filesystem::remove(dir / "probe");
  if (!reserves) GTEST_SKIP() << "no room can be reserved here";
  for (bool replaces : {false, true}) {
    SCOPED_TRACE(replaces ? "replaces a file" : "a new file");
    if (replaces) dir.write("out", "old");
    PosixPlatform platform(TemporaryFiles::Named);
    Opened<OutputFile> output = platform.createOutput(dir / "out", OutputRules());
    ASSERT_TRUE(output.file);
    ASSERT_EQ(write(*output.file, std::string(std::size_t{1} << 20, 'x')), 0);
    std::string temporary;
    for (const std::string& name : dir.entries())
      if (name.rfind(".out.", 0) == 0) temporary = name;
    ASSERT_FALSE(temporary.empty());
    const ExtentKinds kinds = extentKinds(dir / temporary);
    EXPECT_EQ(kinds.unwritten, !replaces);
    EXPECT_EQ(kinds.delayed, replaces);
    output.file.reset();
    std::filesystem::remove(dir / "out");
  }
}

}  // namespace
}  // namespace tc
