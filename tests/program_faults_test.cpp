// The real programs under faults of real file systems, real permissions and real signals.
// After each: the status and the message, no temporary file in the directory, the input
// unchanged, and an older output unchanged. Mounts and user switches are made and undone by
// the tests themselves; those that need root are skipped, saying so, without it.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "convert/byte_stream.h"
#include "tests/program_runner.h"
#include "tests/program_tables.h"

// The address sanitizer reserves terabytes of address space at the start, so no limit of it
// leaves room for the program to start.
#if defined(__SANITIZE_ADDRESS__)
#define TC_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TC_ADDRESS_SANITIZER 1
#endif
#endif

namespace tc::testing {
namespace {

// An access ACL of user::rw- user:nobody:rw- group::r-- mask::rw- other::r--, as the kernel
// stores it in system.posix_acl_access.
const std::string Acl(
    "\x02\x00\x00\x00"
    "\x01\x00\x06\x00\xFF\xFF\xFF\xFF"
    "\x02\x00\x06\x00\xFE\xFF\x00\x00"
    "\x04\x00\x04\x00\xFF\xFF\xFF\xFF"
    "\x10\x00\x06\x00\xFF\xFF\xFF\xFF"
    "\x20\x00\x04\x00\xFF\xFF\xFF\xFF",
    44);

const std::string Nobody = "65534";

bool isRoot() {
  return geteuid() == 0;
}

// Runs the program, or `program` with the arguments, as the user nobody when we are root
// (permissions then apply).
ProgramRun asNobody(std::vector<std::string> arguments, const std::string& directory,
                    const std::string& program = Tessmore) {
  std::vector<std::string> wrapped = {"--reuid=" + Nobody, "--regid=" + Nobody, "--clear-groups",
                                      program};
  wrapped.insert(wrapped.end(), arguments.begin(), arguments.end());
  return ProgramRun("/usr/bin/setpriv", wrapped, directory);
}

// A directory on a file system of its own, mounted for the test.
class Mount {
 public:
  Mount(const std::string& target, const char* type, const char* options, unsigned long flags = 0,
        const char* source = "tmpfs")
      : target_(target) {
    mounted_ = mount(source, target.c_str(), type, flags, options) == 0;
  }
  ~Mount() {
    if (mounted_) umount2(target_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  std::string target_;
  bool mounted_ = false;
};

const std::string Prlimit = "/usr/bin/prlimit";

bool runnable(const std::string& path) {
  return access(path.c_str(), X_OK) == 0;
}

// Runs the program under a limit that prlimit sets ("--nproc=1:1"), as the user nobody when
// we are root, since root is held to no limit of processes.
ProgramRun limited(const std::string& limit, std::vector<std::string> arguments,
                   const std::string& directory) {
  arguments.insert(arguments.begin(), {limit, Tessmore});
  if (isRoot()) return asNobody(arguments, directory, Prlimit);
  return ProgramRun(Prlimit, arguments, directory);
}

void expectOnly(const ScratchDirectory& dir, std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  EXPECT_EQ(dir.entries(), names);
}

TEST(ProgramFaultTest, DiskFullInBothDirections) {
  if (!isRoot()) GTEST_SKIP() << "mounting a small tmpfs needs root";
  struct Case {
    const char* option;
    const char* input;
    const char* output;
    std::string bytes;
  };
  const Case cases[] = {{"/td", "T.TXT", "T.dbf", largeText(700 * 1024)},
                        {"/dt", "T.DBF", "T.txt", largeDatabase(700 * 1024)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    ScratchDirectory dir;
    Mount small(dir.path(), "tmpfs", "size=1m");
    ASSERT_TRUE(small.mounted());
    dir.write(c.input, c.bytes);
    dir.write(c.output, "old");
    ProgramResult result = runProgram({Tessmore, {c.option, c.input}, dir.path()});
    EXPECT_EQ(result.status, 3);
    EXPECT_NE(result.errors.find(std::string(c.output) + ": error: No space left on device\n"),
              std::string::npos)
        << result.errors;
    expectOnly(dir, {c.input, c.output});
    EXPECT_EQ(dir.read(c.input), c.bytes);
    EXPECT_EQ(dir.read(c.output), "old");
  }
}

TEST(ProgramFaultTest, OutputDirectoryThatCannotBeWritten) {
  if (!isRoot()) GTEST_SKIP() << "a read-only bind mount and switching to nobody need root";
  const std::string database = readFile(Examples + "/EXAMPLE.DBF");
  struct Case {
    const char* name;
    bool readOnlyMount;
    const char* reason;
  };
  const Case cases[] = {{"read-only file system", true, "Read-only file system"},
                        {"no write permission", false, "Permission denied"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    dir.write("T.DBF", database);
    dir.writeOlder("T.txt", "old");
    chmod(dir.path().c_str(), 0755);
    chmod((dir / "T.txt").c_str(), 0666);
    ScratchDirectory view;
    std::optional<Mount> bind;
    ProgramRun run = asNobody({"/dt", "T.DBF"}, dir.path());
    if (c.readOnlyMount) {
      bind.emplace(view.path(), nullptr, nullptr, MS_BIND, dir.path().c_str());
      ASSERT_TRUE(bind->mounted());
      ASSERT_EQ(
          mount(nullptr, view.path().c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr),
          0);
      run = ProgramRun(Tessmore, {"/dt", "T.DBF"}, view.path());
    }
    ProgramResult result = runProgram(run);
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(
        result.errors.substr(result.errors.find("Wait...")),
        std::string("Wait...\nError - File operation failed!\nT.txt: error: ") + c.reason + "\n\n");
    bind.reset();
    expectOnly(dir, {"T.DBF", "T.txt"});
    EXPECT_EQ(dir.read("T.DBF"), database);
    EXPECT_EQ(dir.read("T.txt"), "old");
  }
}

TEST(ProgramFaultTest, InputsThatCannotBeRead) {
  ScratchDirectory dir;
  chmod(dir.path().c_str(), 0755);
  dir.write("LOCKED.DBF", readFile(Examples + "/EXAMPLE.DBF"));
  chmod((dir / "LOCKED.DBF").c_str(), 0200);
  mkdir((dir / "DIR.DBF").c_str(), 0755);
  struct Case {
    const char* input;
    int status;
    std::string ending;
  };
  const Case cases[] = {
      {"LOCKED.DBF", 3, "Error - File operation failed!\nLOCKED.DBF: error: Permission denied\n\n"},
      {"DIR.DBF", 2, "Error - Incorrect input file!\nDIR.DBF: error: a directory, not a file\n\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    // Root may read anything; the permission only holds for an ordinary user.
    ProgramRun run = isRoot() ? asNobody({"/dt", c.input}, dir.path())
                              : ProgramRun(Tessmore, {"/dt", c.input}, dir.path());
    ProgramResult result = runProgram(run);
    EXPECT_EQ(result.status, c.status);
    std::size_t bannerEnd = result.errors.find("\n\n", 1);
    ASSERT_NE(bannerEnd, std::string::npos);
    EXPECT_EQ(result.errors.substr(bannerEnd + 2), c.ending);
  }
  expectOnly(dir, {"DIR.DBF", "LOCKED.DBF"});
}

TEST(ProgramFaultTest, OutputNamesThatAreNotPlainFiles) {
  const std::string database = readFile(Examples + "/EXAMPLE.DBF");
  const std::string text = "Name |Age|\r\n\r\nIvan  12    \r\nPetr  7     ";
  ScratchDirectory dir;
  dir.write("A.DBF", database);
  mkdir((dir / "A.txt").c_str(), 0755);
  dir.write("B.DBF", database);
  // Older than B.DBF, so that B.txt, which leads to it, holds no newer work.
  dir.writeOlder("OTHER", "other file");
  ASSERT_EQ(symlink("OTHER", (dir / "B.txt").c_str()), 0);
  dir.write("C.DBF", database);
  ASSERT_EQ(symlink("NOWHERE", (dir / "C.txt").c_str()), 0);
  ProgramResult result = runProgram({Tessmore, {"/dt", "A.DBF", "B.DBF", "C.DBF"}, dir.path()});
  EXPECT_EQ(result.status, 3);
  EXPECT_NE(result.errors.find("A.txt: error: Is a directory\n"), std::string::npos);
  struct stat status {};
  ASSERT_EQ(lstat((dir / "A.txt").c_str(), &status), 0);
  EXPECT_TRUE(S_ISDIR(status.st_mode));
  // A link is replaced by the new file; what it pointed to stays as it was.
  for (const char* name : {"B.txt", "C.txt"}) {
    ASSERT_EQ(lstat((dir / name).c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode)) << name;
    EXPECT_EQ(dir.read(name), text) << name;
  }
  EXPECT_EQ(dir.read("OTHER"), "other file");
  expectOnly(dir, {"A.DBF", "A.txt", "B.DBF", "B.txt", "C.DBF", "C.txt", "OTHER"});
}

TEST(ProgramFaultTest, ClosedOrFullStandardStreams) {
  const std::string database = readFile(Examples + "/EXAMPLE.DBF");
  struct Case {
    const char* name;
    void (*prepare)();
  };
  const Case cases[] = {
      {"closed",
       [] {
         close(1);
         close(2);
       }},
      {"/dev/full",
       [] {
         int full = open("/dev/full", O_WRONLY);
         dup2(full, 1);
         dup2(full, 2);
         close(full);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    dir.write("T.DBF", database);
    ProgramRun run(Tessmore, {"/dt", "T.DBF"}, dir.path());
    run.inChild = c.prepare;
    ProgramResult result = runProgram(run);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(dir.read("T.txt"), "Name |Age|\r\n\r\nIvan  12    \r\nPetr  7     ");
  }
}

// An input path of 4090 bytes converts: the temporary file adds nothing to the path.
TEST(ProgramFaultTest, InputPathOf4090Bytes) {
  ScratchDirectory dir;
  // 16 directories of 250 bytes and a name of 74: 16 * 251 + 74 bytes.
  const std::string component(250, 'd');
  const std::string fileName = std::string(70, 'T') + ".DBF";
  std::string path;
  int directory = open(dir.path().c_str(), O_PATH | O_DIRECTORY);
  for (int level = 0; level < 16; ++level) {
    ASSERT_EQ(mkdirat(directory, component.c_str(), 0755), 0);
    int below = openat(directory, component.c_str(), O_PATH | O_DIRECTORY);
    close(directory);
    directory = below;
    path += component + "/";
  }
  path += fileName;
  ASSERT_EQ(path.size(), 4090u);
  const std::string database = readFile(Examples + "/EXAMPLE.DBF");
  int input = openat(directory, fileName.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_EQ(write(input, database.data(), database.size()), static_cast<ssize_t>(database.size()));
  close(input);

  ProgramResult result = runProgram({Tessmore, {"/dt", path}, dir.path()});
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_NE(result.errors.find("Wait...\nDone!\n"), std::string::npos) << result.errors;
  std::string outputName = fileName.substr(0, fileName.size() - 3) + "txt";
  int output = openat(directory, outputName.c_str(), O_RDONLY);
  ASSERT_NE(output, -1);
  char text[256];
  ssize_t size = read(output, text, sizeof text);
  close(output);
  EXPECT_EQ(std::string(text, static_cast<std::size_t>(std::max<ssize_t>(size, 0))),
            "Name |Age|\r\n\r\nIvan  12    \r\nPetr  7     ");
  // The input and its output, nothing else.
  int entries = 0;
  if (DIR* list = fdopendir(openat(directory, ".", O_RDONLY | O_DIRECTORY))) {
    while (dirent* entry = readdir(list)) entries += entry->d_name[0] != '.';
    closedir(list);
  }
  EXPECT_EQ(entries, 2);
  close(directory);
}

// A replaced output keeps its ACL, its extended attributes, its owner and its permissions
// but the set-id and sticky bits; a new output may be read by no one its input keeps out.
TEST(ProgramFaultTest, WhatOutputsKeepAndTake) {
  const std::string database = readFile(Examples + "/EXAMPLE.DBF");
  ScratchDirectory dir;
  for (const char* input : {"A.DBF", "B.DBF", "C.DBF", "D.DBF", "E.DBF"})
    dir.write(input, database);
  dir.writeOlder("A.txt", "old");
  dir.writeOlder("B.txt", "old");
  dir.writeOlder("E.txt", "old");
  ASSERT_EQ(chmod((dir / "E.txt").c_str(), 07755), 0);
  chmod((dir / "A.txt").c_str(), 0664);
  chmod((dir / "C.DBF").c_str(), 0640);
  chmod((dir / "D.DBF").c_str(), 0444);
  const std::string a = dir / "A.txt";
  const bool acls = setxattr(a.c_str(), "system.posix_acl_access", Acl.data(), Acl.size(), 0) == 0;
  ASSERT_EQ(setxattr(a.c_str(), "user.origin", "kept", 4, 0), 0);
  if (isRoot()) {
    ASSERT_EQ(chown((dir / "B.txt").c_str(), 65534, 65534), 0);
  }
  struct stat before {};
  ASSERT_EQ(stat(a.c_str(), &before), 0);

  ProgramRun run(Tessmore, {"/dt", "A.DBF", "B.DBF", "C.DBF", "D.DBF", "E.DBF"}, dir.path());
  run.inChild = [] { umask(022); };
  ProgramResult result = runProgram(run);
  EXPECT_EQ(result.status, 0) << result.errors;
  expectOnly(dir, {"A.DBF", "A.txt", "B.DBF", "B.txt", "C.DBF", "C.txt", "D.DBF", "D.txt", "E.DBF",
                   "E.txt"});

  struct stat status {};
  ASSERT_EQ(stat(a.c_str(), &status), 0);
  EXPECT_NE(status.st_ino, before.st_ino);
  EXPECT_EQ(status.st_mode & 0777, before.st_mode & 0777);
  char value[64];
  ssize_t size = getxattr(a.c_str(), "user.origin", value, sizeof value);
  EXPECT_EQ(std::string(value, static_cast<std::size_t>(std::max<ssize_t>(size, 0))), "kept");
  if (acls) {
    size = getxattr(a.c_str(), "system.posix_acl_access", value, sizeof value);
    EXPECT_EQ(std::string(value, static_cast<std::size_t>(std::max<ssize_t>(size, 0))), Acl);
  } else {
    std::printf("note: /tmp takes no ACLs, only the other attribute was checked\n");
  }
  ASSERT_EQ(stat((dir / "B.txt").c_str(), &status), 0);
  if (isRoot()) {
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65534u);
  } else {
    std::printf("note: not root, the owner of another user's output was not checked\n");
  }
  ASSERT_EQ(stat((dir / "C.txt").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
  ASSERT_EQ(stat((dir / "D.txt").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0644u);
  ASSERT_EQ(stat((dir / "E.txt").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0755u);
}

// The name is looked at again just before it is given: a file that came by it during the
// run (another user's too) is not replaced, nor an older output made read-only; the run
// says why and the new output is dropped. The older output is held, not named: one removed
// during the run leaves its inode to no one, so a file or a link that takes its name never
// passes for it.
TEST(ProgramFaultTest, TheRulesHoldAtTheCommit) {
  const std::string text = readFile(Examples + "/EXAMPLE.TXT");
  const std::string cameByName =
      "another file came by the name during the run; it is left as it is";
  struct Case {
    const char* name;
    bool olderOutput;
    void (*meanwhile)(const ScratchDirectory& dir);
    std::string reason;
    const char* after;
  };
  auto intruder = [](const ScratchDirectory& dir) {
    dir.write("A.dbf", "other");
    if (isRoot()) chown((dir / "A.dbf").c_str(), 65534, 65534);
  };
  const Case cases[] = {
      {"a file came", false, [](const ScratchDirectory& dir) { dir.write("A.dbf", "other"); },
       cameByName, "other"},
      {"another user's file came", false, intruder, cameByName, "other"},
      {"the older output made read-only", true,
       [](const ScratchDirectory& dir) { chmod((dir / "A.dbf").c_str(), 0444); },
       "Permission denied", "old"},
      {"the older output removed, another user's file came", true,
       [](const ScratchDirectory& dir) {
         unlink((dir / "A.dbf").c_str());
         dir.write("A.dbf", "other");
         if (isRoot()) chown((dir / "A.dbf").c_str(), 65534, 65534);
       },
       cameByName, "other"},
      {"the older output removed, a link came", true,
       [](const ScratchDirectory& dir) {
         unlink((dir / "A.dbf").c_str());
         dir.write("theirs", "other");
         symlink("theirs", (dir / "A.dbf").c_str());
       },
       cameByName, "other"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    dir.write("A.TXT", text);
    if (c.olderOutput) dir.writeOlder("A.dbf", "old");
    ProgramRun run(Tessmore, {"/td", "A.TXT"}, dir.path());
    run.environment = {"LD_PRELOAD=" + CommitShim, "TC_SHIM_STOP_AT=fstatat"};
    bool stopped = false;
    run.whileRunning = [&](int pid) {
      stopped = waitUntilStopped(pid);
      if (stopped) c.meanwhile(dir);
      kill(pid, SIGCONT);
    };
    ProgramResult result = runProgram(run);
    ASSERT_TRUE(stopped);
    EXPECT_EQ(result.status, 3);
    EXPECT_NE(result.errors.find(
                  "Wait...\nError - File operation failed!\nA.dbf: error: " + c.reason + "\n\n"),
              std::string::npos)
        << result.errors;
    EXPECT_EQ(dir.read("A.dbf"), c.after);
    const bool linkCame = std::string(c.name).ends_with("a link came");
    if (linkCame)
      expectOnly(dir, {"A.TXT", "A.dbf", "theirs"});
    else
      expectOnly(dir, {"A.TXT", "A.dbf"});
    struct stat link {};
    ASSERT_EQ(lstat((dir / "A.dbf").c_str(), &link), 0);
    EXPECT_EQ(S_ISLNK(link.st_mode), linkCame);
  }
}

// An attribute of the older output that cannot be given to the new one refuses the
// replacement: the older output stays, with all it had.
TEST(ProgramFaultTest, AnAttributeThatCannotBeCopiedRefusesTheReplacement) {
  const std::string database = readFile(Examples + "/EXAMPLE.DBF");
  for (const char* failing : {"system.posix_acl_access", "user.origin"}) {
    SCOPED_TRACE(failing);
    ScratchDirectory dir;
    dir.write("A.DBF", database);
    dir.writeOlder("A.txt", "old");
    const std::string old = dir / "A.txt";
    ASSERT_EQ(setxattr(old.c_str(), "user.origin", "kept", 4, 0), 0);
    if (setxattr(old.c_str(), "system.posix_acl_access", Acl.data(), Acl.size(), 0) != 0)
      GTEST_SKIP() << "/tmp takes no ACLs";
    struct stat before {};
    ASSERT_EQ(stat(old.c_str(), &before), 0);
    ProgramRun run(Tessmore, {"/dt", "A.DBF"}, dir.path());
    run.environment = {"LD_PRELOAD=" + CommitShim, std::string("TC_SHIM_FAIL_XATTR=") + failing};
    ProgramResult result = runProgram(run);
    EXPECT_EQ(result.status, 3);
    EXPECT_NE(result.errors.find(
                  "Error - File operation failed!\nA.txt: error: Operation not supported\n"),
              std::string::npos)
        << result.errors;
    expectOnly(dir, {"A.DBF", "A.txt"});
    EXPECT_EQ(dir.read("A.txt"), "old");
    struct stat after {};
    ASSERT_EQ(stat(old.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    char value[64];
    ssize_t size = getxattr(old.c_str(), "system.posix_acl_access", value, sizeof value);
    EXPECT_EQ(std::string(value, static_cast<std::size_t>(std::max<ssize_t>(size, 0))), Acl);
  }
}

// Under --sync a directory that cannot be synced once the output has its name is told as
// what it is: the output is in place, but its name may not outlive a crash.
TEST(ProgramFaultTest, AFailedDirectorySyncIsToldAsSuch) {
  ScratchDirectory dir;
  dir.write("A.DBF", readFile(Examples + "/EXAMPLE.DBF"));
  ProgramRun run(Tessmore, {"-q", "--sync", "/dt", "A.DBF"}, dir.path());
  run.environment = {"LD_PRELOAD=" + CommitShim, "TC_SHIM_FAIL_DIRECTORY_SYNC=1"};
  const ProgramResult result = runProgram(run);
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(
      result.errors,
      "Error - File operation failed!\nA.txt: error: in place, but its directory could not be "
      "synced, so the name may not outlive a crash of the system: Input/output error\n\n");
  expectOnly(dir, {"A.DBF", "A.txt"});
  EXPECT_EQ(dir.read("A.txt")->substr(0, 4), "Name");
}

// With --sync each output is on the disk before it gets its name, and the name after; without
// it only a large replacement is written out, before its temporary name is made.
TEST(ProgramFaultTest, WhatIsSyncedAndWhen) {
  const std::string database = readFile(Examples + "/EXAMPLE.DBF");
  const std::string large = largeDatabase(2u << 20);
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    bool olderOutput;
    const std::string& input;
    std::string calls;
  };
  const Case cases[] = {
      {"new output",
       {"--sync", "/dt", "A.DBF"},
       false,
       database,
       "fsync file\nlink\nfsync directory\n"},
      {"replaced output",
       {"--sync", "/dt", "A.DBF"},
       true,
       database,
       "fsync file\nlink\nrename\nfsync directory\n"},
      {"standard output on a file", {"--sync", "/dt", "-"}, false, database, "fsync file\n"},
      {"without --sync", {"/dt", "A.DBF"}, true, database, "link\nrename\n"},
      {"a large replacement without --sync",
       {"/dt", "A.DBF"},
       true,
       large,
       "fdatasync file\nlink\nrename\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    dir.write("A.DBF", c.input);
    if (c.olderOutput) dir.writeOlder("A.txt", "old");
    ProgramRun run(Tessmore, c.arguments, dir.path());
    const std::string log = dir / "calls";
    run.environment = {"LD_PRELOAD=" + CommitShim, "TC_SHIM_LOG=" + log};
    const std::string standardOutput = dir / "OUT";
    run.inChild = [&] {
      if (c.arguments.back() != "-") return;
      int input = open("A.DBF", O_RDONLY);
      int output = open(standardOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (input == -1 || output == -1 || dup2(input, 0) != 0 || dup2(output, 1) != 1) _exit(125);
    };
    ProgramResult result = runProgram(run);
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(dir.read("calls").value_or(""), c.calls);
  }
}

// Only a name that is not there is "not found"; a name that cannot be looked at is a file
// error with the system's reason.
TEST(ProgramFaultTest, NamesThatCannotBeLookedUp) {
  ScratchDirectory dir;
  chmod(dir.path().c_str(), 0755);
  mkdir((dir / "closed").c_str(), 0700);
  dir.write("closed/T.DBF", readFile(Examples + "/EXAMPLE.DBF"));
  chmod((dir / "closed").c_str(), 0600);
  ASSERT_EQ(symlink("LOOP.DBF", (dir / "LOOP.DBF").c_str()), 0);
  const std::string longName = std::string(296, 'L') + ".DBF";
  std::vector<std::string> arguments = {"/dt", "closed/T.DBF", "LOOP.DBF", longName};
  // Root may search any directory; the permission only holds for an ordinary user.
  ProgramRun run =
      isRoot() ? asNobody(arguments, dir.path()) : ProgramRun(Tessmore, arguments, dir.path());
  ProgramResult result = runProgram(run);
  EXPECT_EQ(result.status, 3);
  const std::string failed = "Error - File operation failed!\n";
  EXPECT_EQ(result.errors.substr(result.errors.find("closed/T.DBF\n")),
            "closed/T.DBF\n" + failed + "closed/T.DBF: error: Permission denied\n\n" +
                "LOOP.DBF\n" + failed + "LOOP.DBF: error: Too many levels of symbolic links\n\n" +
                longName + "\n" + failed + longName + ": error: File name too long\n\n");
  chmod((dir / "closed").c_str(), 0700);
  expectOnly(dir, {"LOOP.DBF", "closed"});
}

// Control characters in names reach the terminal escaped and the disk as they are.
TEST(ProgramFaultTest, ControlCharactersInNames) {
  const std::string database = readFile(Examples + "/EXAMPLE.DBF");
  ScratchDirectory dir;
  dir.write("E\x1B[2J.DBF", database);
  dir.write("R\x1B[31m.DBF", database);
  dir.write("R\x1B[31m.txt", "old");
  chmod((dir / "R\x1B[31m.txt").c_str(), 0444);
  ProgramRun run(Tessmore,
                 {"/dt", "E\x1B[2J.DBF", "R\x1B[31m.DBF", "N\nL\xC2\x9B.DBF", "C\x9B[2J.DBF",
                  "B\xE2\x80\xAEtxt.DBF"},
                 dir.path());
  run.terminal = true;
  ProgramResult result = runProgram(run);
  EXPECT_EQ(result.status, 3);
  EXPECT_NE(result.terminal.find("E\\033[2J.DBF\r\nWait...\r\nDone!\r\n"
                                 "R\\033[31m.DBF\r\nWait...\r\n\aError - File operation failed!\r\n"
                                 "R\\033[31m.txt: error: Permission denied\r\n\r\n"
                                 "N\\nL\\302\\233.DBF\r\n\aError - Input file not found!\r\n"),
            std::string::npos)
      << result.terminal;
  // The raw 8-bit CSI, and a right-to-left override that would turn "txt.DBF" around.
  EXPECT_NE(result.terminal.find("C\\233[2J.DBF\r\n\aError - Input file not found!\r\n"
                                 "C\\233[2J.DBF: error: no such file\r\n"),
            std::string::npos)
      << result.terminal;
  EXPECT_NE(result.terminal.find("B\\342\\200\\256txt.DBF\r\n"), std::string::npos)
      << result.terminal;
  EXPECT_EQ(result.terminal.find('\x1B'), std::string::npos);
  EXPECT_EQ(result.terminal.find('\x9B'), std::string::npos);
  EXPECT_EQ(result.terminal.find("\xE2\x80\xAE"), std::string::npos);
  EXPECT_EQ(dir.read("E\x1B[2J.txt"), "Name |Age|\r\n\r\nIvan  12    \r\nPetr  7     ");
  EXPECT_EQ(dir.read("R\x1B[31m.txt"), "old");
  expectOnly(dir, {"E\x1B[2J.DBF", "E\x1B[2J.txt", "R\x1B[31m.DBF", "R\x1B[31m.txt"});
}

TEST(ProgramFaultTest, ABufferThatCannotBeAllocatedFailsItsFileAlone) {
#if defined(TC_ADDRESS_SANITIZER)
  GTEST_SKIP() << "the address sanitizer cannot start under a limit of address space";
#else
  if (!runnable(Prlimit) || (isRoot() && !runnable("/usr/bin/setpriv")))
    GTEST_SKIP() << "needs prlimit, and setpriv when run as root";
  // The least address space the program starts in, to 256 KiB, from the help, which ends
  // at once and needs no stream buffer.
  std::size_t start = 0;
  for (std::size_t limit = 1u << 20; limit <= 256u << 20 && start == 0; limit += 256u << 10) {
    if (runProgram(limited("--as=" + std::to_string(limit), {"/?"}, {})).status == 0) start = limit;
  }
  ASSERT_NE(start, 0u) << "the help does not start under 256 MiB of address space";
  const std::string database = readFile(Examples + "/EXAMPLE.DBF");
  struct Case {
    const char* name;
    std::size_t room;  // address space beyond what the program starts in
    const char* before;
  };
  // With room for half a buffer the input's buffer fails, before the output is created;
  // with room for one and a half, the output's, once its temporary file exists.
  const Case cases[] = {{"input buffer", StreamBufferSize / 2, "\n"},
                        {"output buffer", StreamBufferSize * 3 / 2, "\nWait...\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    chmod(dir.path().c_str(), 0777);
    dir.write("A.DBF", database);
    dir.writeOlder("A.txt", "old");
    chmod((dir / "A.txt").c_str(), 0666);
    dir.write("B.DBF", database);
    ProgramResult result = runProgram(
        limited("--as=" + std::to_string(start + c.room), {"/dt", "A.DBF", "B.DBF"}, dir.path()));
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.status, 3);
    for (const char* name : {"A.DBF", "B.DBF"}) {
      EXPECT_NE(result.errors.find(std::string("\n") + name + c.before +
                                   "Error - File operation failed!\n" + name +
                                   ": error: Cannot allocate memory\n\n"),
                std::string::npos)
          << result.errors;
    }
    expectOnly(dir, {"A.DBF", "A.txt", "B.DBF"});
    EXPECT_EQ(dir.read("A.txt"), "old");
  }
#endif
}

// However little memory the process may have, the run never aborts: it converts, or it
// says that memory ran out, and leaves nothing behind. Below some limit the system cannot
// even load the program.
TEST(ProgramFaultTest, NoLimitOfMemoryAbortsTheRun) {
#if defined(TC_ADDRESS_SANITIZER)
  GTEST_SKIP() << "the address sanitizer cannot start under a limit of address space";
#else
  if (!runnable(Prlimit)) GTEST_SKIP() << "needs prlimit";
  const std::string database = readFile(Examples + "/EXAMPLE.DBF");
  const std::string converted =
      "Name |Age|\r\n\r\nIvan  12    \r\n"
      "Petr  7     ";
  struct Case {
    const std::string& program;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {{Tessmore, {"/dt", "A.DBF", "B.DBF"}},
                        {Kolvarin, {"--utf8", "/dt", "A.DBF", "B.DBF"}}};
  int convertedRuns = 0, refusedRuns = 0;
  for (const Case& c : cases) {
    // Under the lowest limits the kernel cannot map the program at all: execve fails past its
    // point of return and the process gets SIGSEGV before any code of it or of the loader
    // ran. Above the first limit that starts it, every run must end by itself.
    bool started = false;
    for (std::size_t limit = 2u << 20; limit <= 16u << 20; limit += 64u << 10) {
      SCOPED_TRACE(c.program + " under " + std::to_string(limit >> 10) + " KiB");
      ScratchDirectory dir;
      dir.write("A.DBF", database);
      dir.write("B.DBF", database);
      dir.writeOlder("A.txt", "old");
      std::vector<std::string> arguments = {"--as=" + std::to_string(limit), c.program};
      arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
      ProgramResult result = runProgram({Prlimit, arguments, dir.path()});
      if (!started && result.signal == SIGSEGV && result.errors.empty() && result.output.empty())
        continue;
      started = true;
      ASSERT_EQ(result.signal, 0) << result.errors;
      // The loader's own failures, before the program runs: it cannot map the libraries or
      // set up the first thread.
      if (result.status == 127 &&
          (result.errors.find("error while loading shared libraries") != std::string::npos ||
           result.errors.find("cannot allocate TLS data structures") != std::string::npos))
        continue;
      EXPECT_TRUE(result.status == 0 || result.status == 2 || result.status == 3)
          << result.status << "\n"
          << result.errors;
      (result.status == 0 ? convertedRuns : refusedRuns) += 1;
      if (result.status != 0) {
        EXPECT_NE(result.errors.find("Cannot allocate memory"), std::string::npos) << result.errors;
      }
      std::vector<std::string> entries = dir.entries();
      for (const std::string& entry : entries)
        EXPECT_TRUE(entry == "A.DBF" || entry == "B.DBF" || entry == "A.txt" || entry == "B.txt")
            << entry;
      std::optional<std::string> a = dir.read("A.txt");
      EXPECT_TRUE(a == "old" || a == converted);
      std::optional<std::string> b = dir.read("B.txt");
      EXPECT_TRUE(!b || b == converted);
    }
  }
  // The series spans both outcomes.
  EXPECT_GT(convertedRuns, 0);
  EXPECT_GT(refusedRuns, 0);
#endif
}

TEST(ProgramFaultTest, ConvertsWhereNoProcessOrThreadCanStart) {
  if (!runnable(Prlimit) || (isRoot() && !runnable("/usr/bin/setpriv")))
    GTEST_SKIP() << "needs prlimit, and setpriv when run as root";
  const std::string example = readFile(Examples + "/EXAMPLE.DBF");
  const std::string large = largeDatabase(5u << 20);
  ScratchDirectory dir;
  chmod(dir.path().c_str(), 0777);
  dir.write("A.DBF", example);
  dir.write("B.DBF", large);
  ProgramRun run = limited("--nproc=1:1", {"/dt", "A.DBF", "B.DBF"}, dir.path());
  // The leak check at the end of a sanitizer build runs on a thread of its own.
  run.environment = {"ASAN_OPTIONS=detect_leaks=0"};
  ProgramResult result = runProgram(run);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(dir.read("A.txt"), "Name |Age|\r\n\r\nIvan  12    \r\nPetr  7     ");
  // Every record but the last is Ivan's, each a line of 14 bytes.
  const std::size_t records = (large.size() - 16 - 16) / 13;
  EXPECT_EQ(dir.read("B.txt"),
            "Name |Age|\r\n\r\n" + repeated("Ivan  12    \r\n", records) + "Petr  7     ");
  expectOnly(dir, {"A.DBF", "A.txt", "B.DBF", "B.txt"});
}

}  // namespace
}  // namespace tc::testing
