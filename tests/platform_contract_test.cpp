// The same checks on the real and the in-memory platform, so that the fake the driver tests
// rely on keeps the real platform's rules.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>

#include "platform/fake_platform.h"
#include "platform/posix_platform.h"

namespace tc {
namespace {

// Sets up and inspects a disk, for one platform.
class Disk {
 public:
  virtual ~Disk() = default;
  virtual Platform& platform() = 0;
  virtual std::string path(const std::string& name) = 0;
  virtual void writeFile(const std::string& name, const std::string& bytes, unsigned mode) = 0;
  virtual void makeDirectory(const std::string& name) = 0;
  virtual void hardLink(const std::string& existing, const std::string& name) = 0;
  virtual void symlink(const std::string& name, const std::string& target) = 0;
  virtual void changeMode(const std::string& name, unsigned mode) = 0;
  virtual void remove(const std::string& name) = 0;
  // Puts a new file in the place of `name`, as an editor that saves by a rename does.
  virtual void replace(const std::string& name, const std::string& bytes, unsigned mode) = 0;
  virtual std::optional<std::string> read(const std::string& name) = 0;
  virtual unsigned mode(const std::string& name) = 0;
  virtual std::size_t entryCount() = 0;
  // What the platform tells of standard output while it is open on `name` (as `1<> name`).
  virtual FileFacts standardOutputOn(const std::string& name) = 0;
};

class RealDisk : public Disk {
 public:
  explicit RealDisk(TemporaryFiles temporaries) : platform_(temporaries) {
    char pattern[] = "/tmp/contract-XXXXXX";
    root_ = mkdtemp(pattern);
    previousUmask_ = umask(022);
  }
  ~RealDisk() override {
    umask(previousUmask_);
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  Platform& platform() override { return platform_; }
  std::string path(const std::string& name) override { return root_ + "/" + name; }
  void writeFile(const std::string& name, const std::string& bytes, unsigned mode) override {
    std::ofstream(path(name), std::ios::binary) << bytes;
    chmod(path(name).c_str(), mode);
  }
  void makeDirectory(const std::string& name) override { mkdir(path(name).c_str(), 0755); }
  void hardLink(const std::string& existing, const std::string& name) override {
    ASSERT_EQ(link(path(existing).c_str(), path(name).c_str()), 0);
  }
  void symlink(const std::string& name, const std::string& target) override {
    ASSERT_EQ(::symlink(path(target).c_str(), path(name).c_str()), 0);
  }
  void changeMode(const std::string& name, unsigned mode) override {
    ASSERT_EQ(chmod(path(name).c_str(), mode), 0);
  }
  void remove(const std::string& name) override { ASSERT_EQ(unlink(path(name).c_str()), 0); }
  void replace(const std::string& name, const std::string& bytes, unsigned mode) override {
    writeFile(name + ".new", bytes, mode);
    ASSERT_EQ(rename(path(name + ".new").c_str(), path(name).c_str()), 0);
  }
  std::optional<std::string> read(const std::string& name) override {
    std::ifstream in(path(name), std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  unsigned mode(const std::string& name) override {
    struct stat status {};
    return stat(path(name).c_str(), &status) == 0 ? (status.st_mode & 07777) : 0;
  }
  FileFacts standardOutputOn(const std::string& name) override {
    // Nothing may be printed while descriptor 1 is on the file.
    std::fflush(stdout);
    int saved = dup(1);
    int file = open(path(name).c_str(), O_RDWR);
    dup2(file, 1);
    close(file);
    FileFacts facts = platform_.standardOutputFacts();
    dup2(saved, 1);
    close(saved);
    return facts;
  }
  std::size_t entryCount() override {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(root_)) ++count;
    return count;
  }

 private:
  std::string root_;
  PosixPlatform platform_;
  mode_t previousUmask_ = 0;
};

class FakeDisk : public Disk {
 public:
  Platform& platform() override { return platform_; }
  std::string path(const std::string& name) override { return "root/" + name; }
  void writeFile(const std::string& name, const std::string& bytes, unsigned mode) override {
    platform_.addFile(path(name), bytes, mode);
  }
  void makeDirectory(const std::string& name) override { platform_.addDirectory(path(name)); }
  void hardLink(const std::string& existing, const std::string& name) override {
    platform_.addHardLink(path(existing), path(name));
  }
  void symlink(const std::string& name, const std::string& target) override {
    platform_.addSymlink(path(name), path(target));
  }
  void changeMode(const std::string& name, unsigned mode) override {
    platform_.setMode(path(name), mode);
  }
  void remove(const std::string& name) override { platform_.remove(path(name)); }
  void replace(const std::string& name, const std::string& bytes, unsigned mode) override {
    writeFile(name, bytes, mode);
  }
  std::optional<std::string> read(const std::string& name) override {
    return platform_.file(path(name));
  }
  unsigned mode(const std::string& name) override { return platform_.mode(path(name)); }
  std::size_t entryCount() override { return platform_.names().size() - 1; }
  FileFacts standardOutputOn(const std::string& name) override {
    platform_.setStandardOutputFile(path(name));
    return platform_.standardOutputFacts();
  }

  FakeDisk() { platform_.addDirectory("root"); }

 private:
  FakePlatform platform_;
};

class PlatformContractTest : public ::testing::TestWithParam<std::function<Disk*()>> {
 protected:
  void SetUp() override { disk_.reset(GetParam()()); }
  Disk& disk() { return *disk_; }
  Platform& platform() { return disk_->platform(); }

  int writeOutput(const std::string& name, const std::string& bytes, bool commit,
                  unsigned newFileMode = 0644) {
    OutputRules rules;
    rules.newFileMode = newFileMode;
    Opened<OutputFile> output = platform().createOutput(disk().path(name), rules);
    if (!output.file) return output.error;
    EXPECT_EQ(output.file->write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
              0);
    return commit ? output.file->commit() : 0;
  }

 private:
  std::unique_ptr<Disk> disk_;
};

TEST_P(PlatformContractTest, LookUpTellsWhatANameIs) {
  disk().writeFile("file", "123456789", 0644);
  disk().makeDirectory("dir");
  EXPECT_FALSE(platform().lookUp(disk().path("missing")).exists);
  EXPECT_FALSE(platform().lookUp("").exists);
  FileFacts file = platform().lookUp(disk().path("file"));
  EXPECT_TRUE(file.exists);
  EXPECT_FALSE(file.isDirectory);
  EXPECT_EQ(file.size, 9u);
  FileFacts dir = platform().lookUp(disk().path("dir"));
  EXPECT_TRUE(dir.exists && dir.isDirectory);
  EXPECT_EQ(dir.size, 0u);
}

TEST_P(PlatformContractTest, InputReadsToItsEndAndKnowsItself) {
  disk().writeFile("file", "abcdef", 0444);
  Opened<InputFile> input = platform().openInput(disk().path("file"));
  ASSERT_TRUE(input.file);
  std::string bytes;
  std::uint8_t buffer[4];
  for (ReadResult r; (r = input.file->read(buffer, sizeof buffer)).count > 0;)
    bytes.append(reinterpret_cast<char*>(buffer), r.count);
  EXPECT_EQ(bytes, "abcdef");
  EXPECT_EQ(input.file->facts().inode, platform().lookUp(disk().path("file")).inode);
  EXPECT_EQ(platform().openInput(disk().path("missing")).error, ENOENT);
}

// A scratch file reads back everything written so far, from its start, each time; it lies in
// $TMPDIR and leaves nothing there.
TEST_P(PlatformContractTest, ScratchFileReadsBackWhatWasWritten) {
  const char* previous = std::getenv("TMPDIR");
  const std::string saved = previous != nullptr ? previous : "";
  const std::string directory = disk().path("");
  setenv("TMPDIR", directory.c_str(), 1);
  Opened<ScratchFile> scratch = platform().createScratchFile();
  ASSERT_TRUE(scratch.file);
  auto readAll = [](InputFile& file) {
    std::string bytes;
    std::uint8_t buffer[3];
    for (ReadResult r; (r = file.read(buffer, sizeof buffer)).count > 0;)
      bytes.append(reinterpret_cast<char*>(buffer), r.count);
    return bytes;
  };
  const std::string first = "Name,Age\r\n";
  const std::string second = "Ivan,12\r\n";
  EXPECT_EQ(scratch.file->write(reinterpret_cast<const std::uint8_t*>(first.data()), first.size()),
            0);
  EXPECT_EQ(readAll(*scratch.file->readBack()), first);
  EXPECT_EQ(
      scratch.file->write(reinterpret_cast<const std::uint8_t*>(second.data()), second.size()), 0);
  EXPECT_EQ(readAll(*scratch.file->readBack()), first + second);
  EXPECT_EQ(disk().entryCount(), 0u);
  scratch.file.reset();
  EXPECT_EQ(disk().entryCount(), 0u);
  if (previous != nullptr)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
}

TEST_P(PlatformContractTest, CommittedOutputReplacesAnOlderFile) {
  disk().writeFile("out", "old", 0640);
  ASSERT_EQ(writeOutput("out", "new bytes", true), 0);
  EXPECT_EQ(disk().read("out"), "new bytes");
  EXPECT_EQ(disk().mode("out"), 0640u);
  EXPECT_EQ(disk().entryCount(), 1u);
  ASSERT_EQ(writeOutput("fresh", "x", true), 0);
  EXPECT_EQ(disk().read("fresh"), "x");
}

TEST_P(PlatformContractTest, UncommittedOutputLeavesNothingBehind) {
  disk().writeFile("out", "old", 0644);
  ASSERT_EQ(writeOutput("out", "new bytes", false), 0);
  ASSERT_EQ(writeOutput("other", "new bytes", false), 0);
  EXPECT_EQ(disk().read("out"), "old");
  EXPECT_EQ(disk().entryCount(), 1u);
}

TEST_P(PlatformContractTest, RefusedOutputs) {
  disk().writeFile("readonly", "old", 0444);
  disk().makeDirectory("dir");
  EXPECT_EQ(writeOutput("readonly", "new", true), EACCES);
  EXPECT_EQ(disk().read("readonly"), "old");
  EXPECT_EQ(writeOutput("dir", "new", true), EISDIR);
  EXPECT_EQ(writeOutput("nodir/out", "new", true), ENOENT);
  EXPECT_EQ(disk().entryCount(), 2u);
}

TEST_P(PlatformContractTest, LinksShareOrReplace) {
  disk().writeFile("file", "target", 0644);
  disk().hardLink("file", "hard");
  disk().symlink("soft", "file");
  disk().symlink("dangling", "nothing");
  FileFacts file = platform().lookUp(disk().path("file"));
  FileFacts hard = platform().lookUp(disk().path("hard"));
  FileFacts soft = platform().lookUp(disk().path("soft"));
  EXPECT_EQ(hard.inode, file.inode);
  EXPECT_EQ(hard.device, file.device);
  EXPECT_EQ(soft.inode, file.inode);
  EXPECT_FALSE(platform().lookUp(disk().path("dangling")).exists);
  // An output over a link replaces the link, never what it points to.
  ASSERT_EQ(writeOutput("soft", "new", true), 0);
  ASSERT_EQ(writeOutput("dangling", "new", true), 0);
  EXPECT_EQ(disk().read("file"), "target");
  EXPECT_EQ(disk().read("soft"), "new");
  EXPECT_EQ(disk().read("dangling"), "new");
  EXPECT_NE(platform().lookUp(disk().path("soft")).inode, file.inode);
}

// The driver tells a standard output that is a file the run reads by these facts.
TEST_P(PlatformContractTest, StandardOutputIsKnownByItsFile) {
  disk().writeFile("file", "123456", 0640);
  disk().makeDirectory("dir");
  FileFacts output = disk().standardOutputOn("file");
  FileFacts file = platform().lookUp(disk().path("file"));
  EXPECT_TRUE(output.exists && output.isRegular);
  EXPECT_EQ(output.device, file.device);
  EXPECT_EQ(output.inode, file.inode);
  EXPECT_EQ(output.permissions, 0640u);
  EXPECT_TRUE(file.isRegular);
  EXPECT_FALSE(platform().lookUp(disk().path("dir")).isRegular);
}

// Both disks run under the umask 022.
TEST_P(PlatformContractTest, NewOutputTakesItsModeLessTheUmask) {
  ASSERT_EQ(writeOutput("group", "x", true, 0640), 0);
  ASSERT_EQ(writeOutput("wide", "x", true, 0666), 0);
  EXPECT_EQ(disk().mode("group"), 0640u);
  EXPECT_EQ(disk().mode("wide"), 0644u);
  // A replaced file keeps its own.
  disk().writeFile("old", "old", 0604);
  ASSERT_EQ(writeOutput("old", "x", true, 0640), 0);
  EXPECT_EQ(disk().mode("old"), 0604u);
}

// Only a name that is not there (ENOENT, ENOTDIR) looks like nothing at all.
TEST_P(PlatformContractTest, LookUpTellsWhyANameCannotBeSeen) {
  disk().writeFile("file", "123456", 0644);
  disk().symlink("loop", "loop");
  const std::string tooLong(300, 'A');
  struct Case {
    std::string name;
    int error;
  };
  const Case cases[] = {
      {"missing", 0}, {"file/below", 0}, {"loop", ELOOP}, {tooLong, ENAMETOOLONG}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 20));
    FileFacts facts = platform().lookUp(disk().path(c.name));
    EXPECT_FALSE(facts.exists);
    EXPECT_EQ(facts.error, c.error);
    if (c.error != 0) {
      EXPECT_EQ(platform().openInput(disk().path(c.name)).error, c.error);
    }
  }
  EXPECT_EQ(writeOutput(tooLong, "x", true), ENAMETOOLONG);
  // A loop of links as the output name is replaced like any link.
  ASSERT_EQ(writeOutput("loop", "new", true), 0);
  EXPECT_EQ(disk().read("loop"), "new");
  EXPECT_EQ(disk().entryCount(), 2u);
}

// The name is looked at again on commit: what came by it during the run is never replaced,
// nor an older output whose write permission was taken away; a replaced output takes the
// permissions its predecessor has at the end, and one removed meanwhile is made anew. A check
// looks the same way and ends with the same answer, but names nothing.
TEST_P(PlatformContractTest, CommitLooksAtTheNameAgain) {
  struct Case {
    const char* name;
    bool olderOutput;  // "out" holds "old" with mode 0640 when the output is made
    std::function<void(Disk&)> meanwhile;
    int error;
    const char* after;
    unsigned mode;
    const char* afterCheck;  // what "out" holds after a check; nullptr: nothing
    unsigned checkedMode;
  };
  const Case cases[] = {
      {"new, nothing came", false, [](Disk&) {}, 0, "new", 0644, nullptr, 0},
      {"replacing, nothing changed", true, [](Disk&) {}, 0, "new", 0640, "old", 0640},
      {"a file came", false, [](Disk& d) { d.writeFile("out", "other", 0644); }, EEXIST, "other",
       0644, "other", 0644},
      {"another file took the older one's place", true,
       [](Disk& d) { d.replace("out", "other", 0666); }, EEXIST, "other", 0666, "other", 0666},
      {"write permission taken away", true, [](Disk& d) { d.changeMode("out", 0444); }, EACCES,
       "old", 0444, "old", 0444},
      {"permissions changed", true, [](Disk& d) { d.changeMode("out", 0600); }, 0, "new", 0600,
       "old", 0600},
      {"older output removed", true, [](Disk& d) { d.remove("out"); }, 0, "new", 0644, nullptr, 0},
      // The older output is held: a file made where it was removed cannot pass for it.
      {"older output removed, a file came", true,
       [](Disk& d) {
         d.remove("out");
         d.writeFile("out", "other", 0666);
       },
       EEXIST, "other", 0666, "other", 0666},
  };
  for (bool check : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (check ? ", checked" : ""));
      if (c.olderOutput) disk().writeFile("out", "old", 0640);
      OutputRules rules;
      rules.checkOnly = check;
      Opened<OutputFile> output = platform().createOutput(disk().path("out"), rules);
      ASSERT_TRUE(output.file);
      ASSERT_EQ(output.file->write(reinterpret_cast<const std::uint8_t*>("new"), 3), 0);
      c.meanwhile(disk());
      EXPECT_EQ(output.file->commit(), c.error);
      output.file.reset();
      const char* after = check ? c.afterCheck : c.after;
      if (after == nullptr) {
        EXPECT_EQ(disk().entryCount(), 0u);
        continue;
      }
      EXPECT_EQ(disk().read("out"), after);
      EXPECT_EQ(disk().mode("out"), check ? c.checkedMode : c.mode);
      EXPECT_EQ(disk().entryCount(), 1u);
      disk().remove("out");
    }
  }
}

// An output takes the modification time it is given when it is named; a check refuses what
// the output would be refused for at the start, and makes nothing.
TEST_P(PlatformContractTest, OutputRulesOfTimeAndCheck) {
  OutputRules rules;
  // In steps of 100 ns, which every platform keeps.
  rules.modified = std::int64_t{1'500'000'000} * 1'000'000'000 + 123'456'700;
  Opened<OutputFile> output = platform().createOutput(disk().path("out"), rules);
  ASSERT_TRUE(output.file);
  ASSERT_EQ(output.file->write(reinterpret_cast<const std::uint8_t*>("new"), 3), 0);
  ASSERT_EQ(output.file->commit(), 0);
  output.file.reset();
  EXPECT_EQ(platform().lookUp(disk().path("out")).modified, *rules.modified);

  disk().writeFile("readonly", "old", 0444);
  disk().makeDirectory("dir");
  OutputRules check;
  check.checkOnly = true;
  EXPECT_EQ(platform().createOutput(disk().path("readonly"), check).error, EACCES);
  EXPECT_EQ(platform().createOutput(disk().path("dir"), check).error, EISDIR);
  EXPECT_EQ(platform().createOutput(disk().path("nodir/out"), check).error, ENOENT);
  EXPECT_EQ(disk().entryCount(), 3u);
}

Disk* unnamedTemporaries() {
  return new RealDisk(TemporaryFiles::UnnamedWhereSupported);
}
Disk* namedTemporaries() {
  return new RealDisk(TemporaryFiles::Named);
}
Disk* inMemory() {
  return new FakeDisk;
}
std::string platformName(const ::testing::TestParamInfo<std::function<Disk*()>>& info) {
  static const char* const Names[] = {"Posix", "PosixNamedTemporaries", "Fake"};
  return Names[info.index];
}

INSTANTIATE_TEST_SUITE_P(Platforms, PlatformContractTest,
                         ::testing::Values(unnamedTemporaries, namedTemporaries, inMemory),
                         platformName);

}  // namespace
}  // namespace tc
