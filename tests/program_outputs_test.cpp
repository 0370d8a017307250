// The real programs over outputs that exist already: an output changed after its input is
// kept unless -f is given, outputs take their input's time, and a check (-t) ends as the
// real run would, writing nothing anywhere.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/program_runner.h"

namespace tc::testing {
namespace {

ProgramResult quietRun(std::vector<std::string> arguments, const ScratchDirectory& dir) {
  arguments.insert(arguments.begin(), "-q");
  ProgramRun run{Tessmore, std::move(arguments), dir.path()};
  run.environment = {"TMPDIR=" + dir / "no-scratch-here"};
  return runProgram(run);
}

struct timespec modified(const ScratchDirectory& dir, const std::string& name) {
  struct stat status {};
  EXPECT_EQ(lstat((dir / name).c_str(), &status), 0) << name;
  return status.st_mtim;
}

const std::string Kept =
    "Error - Output file holds newer work!\nA.txt: error: changed after A.DBF and holds other "
    "bytes than this conversion gives; it is left as it is, and -f replaces it\n\n";

// A.txt is first written by /dt A.DBF; then changed (or not) before the run of the case.
TEST(ProgramOutputTest, AnOutputChangedAfterItsInputIsKept) {
  const std::string database = readFile(Examples + "/EXAMPLE.DBF");
  struct Case {
    const char* name;
    std::function<void(const ScratchDirectory&)> meanwhile;
    std::vector<std::string> arguments;
    int status;
    std::string errors;
    bool replaced;
  };
  auto edit = [](const ScratchDirectory& dir) {
    dir.write("A.txt", "edited");
    dir.setTime("A.txt", 60);
  };
  const Case cases[] = {
      {"untouched since", [](const ScratchDirectory&) {}, {"/dt", "A.DBF"}, 0, "", true},
      {"edited since", edit, {"/dt", "A.DBF"}, 3, Kept, false},
      {"edited since, checked", edit, {"-t", "/dt", "A.DBF"}, 3, Kept, false},
      // A fresh clone gives both files new times in any order: the same bytes lose nothing.
      {"newer, the same bytes",
       [](const ScratchDirectory& dir) { dir.setTime("A.txt", 60); },
       {"/dt", "A.DBF"},
       0,
       "",
       true},
      {"edited since, forced", edit, {"-f", "/dt", "A.DBF"}, 0, "", true},
      {"edited since, forced in full", edit, {"/dt", "--force", "A.DBF"}, 0, "", true},
      {"edited and read-only, forced",
       [&](const ScratchDirectory& dir) {
         edit(dir);
         chmod((dir / "A.txt").c_str(), 0444);
       },
       {"-f", "/dt", "A.DBF"},
       3,
       "Error - File operation failed!\nA.txt: error: Permission denied\n\n",
       false},
      {"the input itself, forced",
       [](const ScratchDirectory& dir) {
         unlink((dir / "A.txt").c_str());
         link((dir / "A.DBF").c_str(), (dir / "A.txt").c_str());
       },
       {"-f", "/dt", "A.DBF"},
       3,
       "Error - Output file would replace the input file!\nA.txt: error: the output would replace "
       "the input itself\n\n",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    dir.write("A.DBF", database);
    ASSERT_EQ(quietRun({"/dt", "A.DBF"}, dir).status, 0);
    const std::string text = *dir.read("A.txt");
    c.meanwhile(dir);
    const std::string before = *dir.read("A.txt");
    const ProgramResult result = quietRun(c.arguments, dir);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.errors, c.errors);
    EXPECT_EQ(dir.read("A.txt"), c.replaced ? text : before);
    EXPECT_EQ(dir.read("A.DBF"), database);
    if (c.replaced) {
      // The output takes its input's time, so that a change to it shows.
      const struct timespec output = modified(dir, "A.txt");
      const struct timespec input = modified(dir, "A.DBF");
      EXPECT_EQ(output.tv_sec, input.tv_sec);
      EXPECT_EQ(output.tv_nsec, input.tv_nsec);
    }
  }
}

// The refusal is the file's own: the other files of the run are converted.
TEST(ProgramOutputTest, TheOtherFilesOfTheRunGoOn) {
  const std::string database = readFile(Examples + "/EXAMPLE.DBF");
  ScratchDirectory dir;
  dir.write("A.DBF", database);
  dir.write("B.DBF", database);
  dir.write("A.txt", "edited");
  dir.setTime("A.txt", 60);
  const ProgramResult result = quietRun({"/dt", "A.DBF", "B.DBF"}, dir);
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.errors, "A.DBF\n" + Kept);
  EXPECT_EQ(dir.read("A.txt"), "edited");
  ASSERT_TRUE(dir.read("B.txt"));
  EXPECT_EQ(dir.read("B.txt")->substr(0, 4), "Name");
}

// -t looks at the output as the real run does and ends with its status, but makes nothing:
// no output, no temporary file beside it, no scratch file for a CSV read from a pipe.
TEST(ProgramOutputTest, ACheckEndsAsTheRealRunWouldWithoutWritingAnything) {
  const std::string database = readFile(Examples + "/EXAMPLE.DBF");
  struct Case {
    const char* name;
    std::function<void(const ScratchDirectory&)> prepare;
    std::vector<std::string> arguments;
    int status;
    std::string errors;
  };
  const Case cases[] = {
      {"a read-only older output",
       [](const ScratchDirectory& dir) {
         dir.writeOlder("A.txt", "old");
         chmod((dir / "A.txt").c_str(), 0444);
       },
       {"/dt", "A.DBF"},
       3,
       "Error - File operation failed!\nA.txt: error: Permission denied\n\n"},
      {"an output that is a hard link of the input",
       [](const ScratchDirectory& dir) { link((dir / "A.DBF").c_str(), (dir / "A.txt").c_str()); },
       {"/dt", "A.DBF"},
       3,
       "Error - Output file would replace the input file!\nA.txt: error: the output would replace "
       "the input itself\n\n"},
      {"an output that is a directory",
       [](const ScratchDirectory& dir) { mkdir((dir / "A.txt").c_str(), 0755); },
       {"/dt", "A.DBF"},
       3,
       "Error - File operation failed!\nA.txt: error: Is a directory\n\n"},
      {"an older output to replace",
       [](const ScratchDirectory& dir) { dir.writeOlder("A.txt", "old"); },
       {"/dt", "A.DBF"},
       0,
       ""},

      {"an output the run writes twice",
       [](const ScratchDirectory&) {},
       {"/dt", "A.DBF", "A.DBF"},
       3,
       "A.DBF\nError - Output file was already written by this run!\nA.txt: error: already "
       "written by this run\n\n"},
      {"an older output the run replaces twice",
       [](const ScratchDirectory& dir) { dir.writeOlder("A.txt", "old"); },
       {"/dt", "A.DBF", "A.DBF"},
       3,
       "A.DBF\nError - Output file was already written by this run!\nA.txt: error: already "
       "written by this run\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    dir.write("A.DBF", database);
    c.prepare(dir);
    const std::vector<std::string> entries = dir.entries();
    const std::optional<std::string> older = dir.read("A.txt");
    std::vector<std::string> checking = c.arguments;
    checking.insert(checking.begin(), "-t");
    const ProgramResult checked = quietRun(checking, dir);
    EXPECT_EQ(checked.status, c.status);
    EXPECT_EQ(checked.errors, c.errors);
    EXPECT_EQ(dir.entries(), entries);
    EXPECT_EQ(dir.read("A.txt"), older);
    const ProgramResult real = quietRun(c.arguments, dir);
    EXPECT_EQ(real.status, checked.status);
    EXPECT_EQ(real.errors, checked.errors);
  }

  // A CSV through a pipe is read once for a check: no scratch file is needed, so a scratch
  // directory that is not there changes nothing.
  ScratchDirectory dir;
  ProgramRun run{Tessmore, {"-q", "-t", "/td", "--csv", "-"}, dir.path()};
  run.standardInput = "Name,Age\r\nIvan,12\r\n";
  run.environment = {"TMPDIR=" + dir / "missing"};
  const ProgramResult piped = runProgram(run);
  EXPECT_EQ(piped.status, 0) << piped.errors;
  EXPECT_EQ(piped.output, "");
  EXPECT_TRUE(dir.entries().empty());
}

}  // namespace
}  // namespace tc::testing
