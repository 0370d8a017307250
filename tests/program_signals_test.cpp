// The real programs when something steps in during a conversion: a signal, the file size
// limit, the output's directory renamed, the input growing. After each: how the program
// ended, no temporary file, the input unchanged and an older output unchanged.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/program_runner.h"
#include "tests/program_tables.h"

namespace tc::testing {
namespace {

void expectOnly(const ScratchDirectory& dir, std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  EXPECT_EQ(dir.entries(), names);
}

void noCoreDumps() {
  rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
}

// Every signal that ends the process ends it, mid-run, by that signal, and leaves nothing
// behind; on a file system with unnamed files (as /tmp here) not even SIGKILL does. SIGXFSZ,
// whoever sends it, is ignored: the run goes on to its end.
TEST(ProgramSignalTest, SignalsMidRunLeaveNothingBehind) {
  const std::string text = largeText(64u << 20);
  ScratchDirectory dir;
  dir.write("T.TXT", text);
  dir.writeOlder("T.dbf", "old");
  for (int signalNumber : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                           SIGPROF, SIGXCPU, SIGRTMIN, SIGKILL}) {
    SCOPED_TRACE(strsignal(signalNumber));
    ProgramRun run(Tessmore, {"/td", "T.TXT"}, dir.path());
    run.inChild = noCoreDumps;
    bool sent = false;
    run.whileRunning = [&](int pid) {
      sent = waitForOutputOpen(pid, dir.path(), "T.TXT") && kill(pid, signalNumber) == 0;
    };
    ProgramResult result = runProgram(run);
    ASSERT_TRUE(sent);
    EXPECT_EQ(result.signal, signalNumber) << result.errors;
    expectOnly(dir, {"T.TXT", "T.dbf"});
    EXPECT_EQ(dir.read("T.dbf"), "old");
  }
  EXPECT_EQ(dir.read("T.TXT"), text);

  ProgramRun run(Tessmore, {"/td", "T.TXT"}, dir.path());
  int sent = 0;
  run.whileRunning = [&](int pid) {
    if (!waitForOutputOpen(pid, dir.path(), "T.TXT")) return;
    while (kill(pid, SIGXFSZ) == 0 && waitForOutputOpen(pid, dir.path(), "T.TXT", {})) {
      ++sent;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };
  ProgramResult result = runProgram(run);
  EXPECT_GT(sent, 0);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(dir.read("T.dbf")->substr(0, 4), "DBF\x0A");
  expectOnly(dir, {"T.TXT", "T.dbf"});
}

// Whether the file `path` holds data whose room the file system has yet to find, and so has
// yet to write out: the work ext4 does during a rename over another file.
bool holdsDelayedData(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd == -1) return false;
  constexpr unsigned Extents = 256;
  std::vector<std::uint8_t> request(sizeof(fiemap) + Extents * sizeof(fiemap_extent));
  auto* map = reinterpret_cast<fiemap*>(request.data());
  map->fm_length = FIEMAP_MAX_OFFSET;
  map->fm_extent_count = Extents;
  bool delayed = false;
  if (ioctl(fd, FS_IOC_FIEMAP, map) == 0) {
    for (unsigned i = 0; i < map->fm_mapped_extents; ++i)
      delayed |= (map->fm_extents[i].fe_flags & FIEMAP_EXTENT_DELALLOC) != 0;
  }
  close(fd);
  return delayed;
}

// A large output that replaces a file is on the disk before its temporary name is made, so
// that the name lives for the link and the rename alone: a SIGKILL while ext4 wrote the data
// out during the rename used to leave the whole file beside the output.
TEST(ProgramSignalTest, ALargeReplacementIsWrittenOutBeforeItIsNamed) {
  ScratchDirectory dir;
  struct statfs system {};
  if (statfs(dir.path().c_str(), &system) != 0 || system.f_type != 0xEF53)
    GTEST_SKIP() << "not on ext4, which alone writes data out during a rename";
  const std::string text = largeText(16u << 20);
  dir.write("T.TXT", text);
  dir.writeOlder("T.dbf", "old");
  ProgramRun run(Tessmore, {"/td", "T.TXT"}, dir.path());
  run.environment = {"LD_PRELOAD=" + CommitShim, "TC_SHIM_STOP_AT=renameat"};
  std::string temporary;
  bool delayed = true;
  run.whileRunning = [&](int pid) {
    if (waitUntilStopped(pid)) {
      for (const std::string& name : dir.entries())
        if (name.rfind(".T.dbf.", 0) == 0) temporary = name;
      if (!temporary.empty()) delayed = holdsDelayedData(dir / temporary);
    }
    kill(pid, SIGCONT);
  };
  ProgramResult result = runProgram(run);
  ASSERT_FALSE(temporary.empty());
  EXPECT_FALSE(delayed);
  EXPECT_EQ(result.status, 0) << result.errors;
  expectOnly(dir, {"T.TXT", "T.dbf"});
  EXPECT_GT(dir.read("T.dbf")->size(), text.size());
}

// A signal that arrives while the commit holds signals back, before the output is named,
// cancels it; one that arrives during the link or the rename ends the run right after them,
// the output complete under its name, and no later file of the run is started.
TEST(ProgramSignalTest, SignalAtTheCommit) {
  const std::string text = readFile(Examples + "/EXAMPLE.TXT");
  ScratchDirectory expected;
  expected.write("E.TXT", text);
  ASSERT_EQ(runProgram({Tessmore, {"/td", "E.TXT"}, expected.path()}).status, 0);
  const std::string database = *expected.read("E.dbf");
  struct Case {
    const char* name;
    const char* stopAt;  // the call the signal arrives at
    bool olderOutput;
    std::string after;  // A.dbf at the end
  };
  const Case cases[] = {
      {"before the naming, new output", "fstatat", false, ""},
      {"before the naming, replacing", "fstatat", true, "old"},
      {"during the link", "linkat", false, database},
      {"during the rename", "renameat", true, database},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    dir.write("A.TXT", text);
    dir.write("B.TXT", text);
    if (c.olderOutput) dir.writeOlder("A.dbf", "old");
    ProgramRun run(Tessmore, {"/td", "A.TXT", "B.TXT"}, dir.path());
    run.environment = {"LD_PRELOAD=" + CommitShim, std::string("TC_SHIM_STOP_AT=") + c.stopAt};
    bool sent = false;
    run.whileRunning = [&](int pid) {
      sent = waitUntilStopped(pid) && kill(pid, SIGTERM) == 0;
      kill(pid, SIGCONT);
    };
    ProgramResult result = runProgram(run);
    ASSERT_TRUE(sent);
    EXPECT_EQ(result.signal, SIGTERM) << result.errors;
    if (c.after.empty()) {
      expectOnly(dir, {"A.TXT", "B.TXT"});
    } else {
      expectOnly(dir, {"A.TXT", "A.dbf", "B.TXT"});
      EXPECT_EQ(dir.read("A.dbf"), c.after);
    }
  }
}

// A signal the program was started with held back (and already waiting) stays the caller's
// business: the run converts as if it were not there.
TEST(ProgramSignalTest, ASignalHeldBackFromTheStartLetsTheRunBe) {
  ScratchDirectory dir;
  dir.write("A.TXT", readFile(Examples + "/EXAMPLE.TXT"));
  dir.writeOlder("A.dbf", "old");
  ProgramRun run(Tessmore, {"/td", "A.TXT"}, dir.path());
  run.inChild = [] {
    sigset_t terminate;
    sigemptyset(&terminate);
    sigaddset(&terminate, SIGTERM);
    sigprocmask(SIG_BLOCK, &terminate, nullptr);
    raise(SIGTERM);
  };
  ProgramResult result = runProgram(run);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(dir.read("A.dbf")->substr(0, 3), "DBF");
  expectOnly(dir, {"A.TXT", "A.dbf"});
}

// `ulimit -f`: the write that would pass the limit fails, and is told like a full disk.
TEST(ProgramSignalTest, FileSizeLimitIsAFileError) {
  const std::string database = largeDatabase(3u << 20);
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string detail;
  };
  const Case cases[] = {
      {"named output", {"/dt", "M.DBF"}, "M.txt: error: File too large\n"},
      {"standard output", {"/dt", "-"}, "standard output: error: File too large\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    dir.write("M.DBF", database);
    dir.writeOlder("M.txt", "old");
    ProgramRun run(Tessmore, c.arguments, dir.path());
    const std::string standardOutput = dir / "OUT";
    run.inChild = [&] {
      noCoreDumps();
      if (c.arguments[1] == "-") {
        int input = open("M.DBF", O_RDONLY);
        int output = open(standardOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (input == -1 || output == -1 || dup2(input, 0) != 0 || dup2(output, 1) != 1) _exit(125);
      }
      rlimit oneMebibyte{1u << 20, 1u << 20};
      setrlimit(RLIMIT_FSIZE, &oneMebibyte);
    };
    ProgramResult result = runProgram(run);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.status, 3);
    EXPECT_NE(result.errors.find("Wait...\nError - File operation failed!\n" + c.detail + "\n"),
              std::string::npos)
        << result.errors;
    if (c.arguments[1] == "-") {
      expectOnly(dir, {"M.DBF", "M.txt", "OUT"});
    } else {
      expectOnly(dir, {"M.DBF", "M.txt"});
    }
    EXPECT_EQ(dir.read("M.DBF"), database);
    EXPECT_EQ(dir.read("M.txt"), "old");
  }
}

// The output stays beside its input: it lands in the directory under its new name.
TEST(ProgramSignalTest, OutputDirectoryRenamedDuringTheRun) {
  ScratchDirectory dir;
  const std::string text = largeText(64u << 20);
  ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
  dir.write("sub/T.TXT", text);
  dir.writeOlder("sub/T.dbf", "old");
  ProgramRun run(Tessmore, {"/td", "sub/T.TXT"}, dir.path());
  bool renamed = false;
  run.whileRunning = [&](int pid) {
    if (!waitForOutputOpen(pid, dir / "sub", "T.TXT")) return;
    kill(pid, SIGSTOP);
    renamed = rename((dir / "sub").c_str(), (dir / "moved").c_str()) == 0;
    kill(pid, SIGCONT);
  };
  ProgramResult result = runProgram(run);
  ASSERT_TRUE(renamed);
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.errors.find("Wait...\nDone!\n"), std::string::npos) << result.errors;
  expectOnly(dir, {"moved"});
  EXPECT_EQ(dir.read("moved/T.dbf")->substr(0, 4), "DBF\x0A");
  EXPECT_EQ(dir.read("moved/T.TXT"), text);
  std::error_code ignored;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "moved", ignored),
                          std::filesystem::directory_iterator()),
            2);
}

// The share is of the size at the start; an input that grows meanwhile stays at 100%.
TEST(ProgramSignalTest, ProgressOfAGrowingInputStopsAt100) {
  ScratchDirectory dir;
  const std::string text = largeText(65u << 20);
  dir.write("BIG.TXT", text);
  ProgramRun run(Tessmore, {"/td", "BIG.TXT"}, dir.path());
  run.terminal = true;
  bool grown = false;
  run.whileRunning = [&](int pid) {
    if (!waitForOutputOpen(pid, dir.path(), "BIG.TXT")) return;
    kill(pid, SIGSTOP);
    std::ofstream(dir / "BIG.TXT", std::ios::binary | std::ios::app)
        << text.substr(text.find("Ivanov"));
    grown = true;
    // Held back a little at a time, so that the share is drawn on the way, not only at the
    // end: a draw waits for a tenth of a second since the last one.
    do {
      kill(pid, SIGCONT);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      kill(pid, SIGSTOP);
      std::this_thread::sleep_for(std::chrono::milliseconds(120));
    } while (waitForOutputOpen(pid, dir.path(), "BIG.TXT", std::chrono::milliseconds(0)));
    kill(pid, SIGCONT);
  };
  ProgramResult result = runProgram(run);
  ASSERT_TRUE(grown);
  EXPECT_EQ(result.status, 0);
  int shares = 0;
  for (std::size_t at = result.terminal.find("Wait... "); at != std::string::npos;
       at = result.terminal.find("Wait... ", at + 1)) {
    int share = std::atoi(result.terminal.c_str() + at + 8);
    EXPECT_LE(share, 100);
    ++shares;
  }
  EXPECT_GE(shares, 2);
  EXPECT_NE(result.terminal.find("\rWait... 100%\r\nDone!"), std::string::npos);
  expectOnly(dir, {"BIG.TXT", "BIG.dbf"});
}

// Standard input that is a regular file (tessmore /td - < BIG.TXT) has a size: its progress
// is shown as a named input's is.
TEST(ProgramSignalTest, ProgressOfStandardInputThatIsAFile) {
  ScratchDirectory dir;
  dir.write("BIG.TXT", largeText(65u << 20));
  const std::string input = dir / "BIG.TXT";
  ProgramRun run(Tessmore, {"/td", "-"}, dir.path());
  run.terminal = true;
  run.inChild = [&input] {
    int fd = open(input.c_str(), O_RDONLY);
    if (fd < 0 || dup2(fd, 0) < 0) _exit(125);
  };
  ProgramResult result = runProgram(run);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output.substr(0, 3), "DBF");
  EXPECT_NE(result.terminal.find("\rWait... 100%\r\nDone!"), std::string::npos)
      << result.terminal.substr(0, 400);
}

}  // namespace
}  // namespace tc::testing
