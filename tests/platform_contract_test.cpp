// The same checks on the real and the in-memory platform, so that the fake the driver tests
// rely on keeps the real platform's rules.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/fake_platform.h"
#include "tests/contract_disk.h"

namespace tc {
namespace {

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
  void setScratchDirectory(const std::string&) override {}

  FakeDisk() { platform_.addDirectory("root"); }

 private:
  FakePlatform platform_;
};

class PlatformContractTest : public ::testing::TestWithParam<std::pair<std::string, DiskMaker>> {
 protected:
  void SetUp() override { disk_.reset(GetParam().second()); }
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
  disk().setScratchDirectory(disk().path(""));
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
  if (disk().scratchFilesAreUnnamed()) {
    EXPECT_EQ(disk().entryCount(), 0u);
  }
  scratch.file.reset();
  EXPECT_EQ(disk().entryCount(), 0u);
  disk().setScratchDirectory("");
}

TEST_P(PlatformContractTest, CommittedOutputReplacesAnOlderFile) {
  disk().writeFile("out", "old", 0640);
  ASSERT_EQ(writeOutput("out", "new bytes", true), 0);
  EXPECT_EQ(disk().read("out"), "new bytes");
  EXPECT_EQ(disk().mode("out"), disk().modeAsKept(0640));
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
  FileFacts file = platform().lookUp(disk().path("file"));
  FileFacts hard = platform().lookUp(disk().path("hard"));
  EXPECT_EQ(hard.inode, file.inode);
  EXPECT_EQ(hard.device, file.device);
  if (!disk().hasSymbolicLinks()) return;
  disk().symlink("soft", "file");
  disk().symlink("dangling", "nothing");
  FileFacts soft = platform().lookUp(disk().path("soft"));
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
  EXPECT_EQ(output.permissions, disk().modeAsKept(0640));
  EXPECT_TRUE(file.isRegular);
  EXPECT_FALSE(platform().lookUp(disk().path("dir")).isRegular);
}

// Both disks run under the umask 022.
TEST_P(PlatformContractTest, NewOutputTakesItsModeLessTheUmask) {
  ASSERT_EQ(writeOutput("group", "x", true, 0640), 0);
  ASSERT_EQ(writeOutput("wide", "x", true, 0666), 0);
  EXPECT_EQ(disk().mode("group"), disk().modeAsKept(0640));
  EXPECT_EQ(disk().mode("wide"), disk().modeAsKept(0644));
  // A replaced file keeps its own.
  disk().writeFile("old", "old", 0604);
  ASSERT_EQ(writeOutput("old", "x", true, 0640), 0);
  EXPECT_EQ(disk().mode("old"), disk().modeAsKept(0604));
}

// Only a name that is not there (ENOENT, ENOTDIR) looks like nothing at all.
TEST_P(PlatformContractTest, LookUpTellsWhyANameCannotBeSeen) {
  disk().writeFile("file", "123456", 0644);
  const bool links = disk().hasSymbolicLinks();
  if (links) disk().symlink("loop", "loop");
  const std::string tooLong(300, 'A');
  struct Case {
    std::string name;
    int error;
  };
  std::vector<Case> cases = {{"missing", 0}, {"file/below", 0}, {tooLong, ENAMETOOLONG}};
  if (links) cases.push_back({"loop", ELOOP});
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
  if (!links) return;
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
  std::vector<Case> cases = {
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
  if (!disk().newFilesDifferFromRemovedOnes()) cases.pop_back();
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
      EXPECT_EQ(disk().mode("out"), disk().modeAsKept(check ? c.checkedMode : c.mode));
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

std::vector<std::pair<std::string, DiskMaker>> allDisks() {
  std::vector<std::pair<std::string, DiskMaker>> disks = realDisks();
  disks.emplace_back("Fake", [] { return static_cast<Disk*>(new FakeDisk); });
  return disks;
}

INSTANTIATE_TEST_SUITE_P(Platforms, PlatformContractTest, ::testing::ValuesIn(allDisks()),
                         [](const auto& info) { return info.param.first; });

}  // namespace
}  // namespace tc
