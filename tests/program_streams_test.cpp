// The real programs with "-" and the outputs of one run: standard output may not be a file
// the run reads, may not be closed, and may not be replaced by a named output; a run writes
// each output once. Each refusal is told, and no input, older output or temporary file is
// touched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/program_runner.h"

namespace tc::testing {
namespace {

const std::string ExampleText = "Name |Age|\r\n\r\nIvan  12    \r\nPetr  7     ";

// Opens `name` (in the working directory) on descriptor `fd` of the child.
void openOn(int fd, const char* name, int flags) {
  int opened = open(name, flags, 0644);
  if (opened == -1 || dup2(opened, fd) != fd) _exit(125);
  close(opened);
}

// `tessmore /dt - < X.DBF 1<> X.DBF` and its kin: refused before a byte is read.
TEST(ProgramStreamTest, StandardOutputThatIsStandardInput) {
  const std::string database = readFile(Examples + "/EXAMPLE.DBF");
  const std::string text = readFile(Examples + "/EXAMPLE.TXT");
  struct Case {
    const char* name;
    const char* option;
    const char* file;
    int outputFlags;
  };
  const Case cases[] = {
      {"/dt - < X.DBF 1<> X.DBF", "/dt", "X.DBF", O_RDWR},
      {"/dt - < X.DBF >> X.DBF", "/dt", "X.DBF", O_WRONLY | O_APPEND},
      {"/td - < T.TXT 1<> T.TXT", "/td", "T.TXT", O_RDWR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    dir.write("X.DBF", database);
    dir.write("T.TXT", text);
    ProgramRun run(Tessmore, {c.option, "-"}, dir.path());
    run.inChild = [&c] {
      openOn(0, c.file, O_RDONLY);
      openOn(1, c.file, c.outputFlags);
    };
    ProgramResult result = runProgram(run);
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.errors, Banner +
                                 "Error - Output file would replace the input file!\nstandard "
                                 "output: error: the output would replace the input itself\n\n");
    EXPECT_EQ(dir.read("X.DBF"), database);
    EXPECT_EQ(dir.read("T.TXT"), text);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"T.TXT", "X.DBF"}));
  }
}

// `tessmore /dt - < A.DBF >&-`: the table has nowhere to go, and the run says so.
TEST(ProgramStreamTest, StandardOutputClosedAtStart) {
  ScratchDirectory dir;
  dir.write("A.DBF", readFile(Examples + "/EXAMPLE.DBF"));
  ProgramRun run(Tessmore, {"/dt", "-"}, dir.path());
  run.inChild = [] {
    openOn(0, "A.DBF", O_RDONLY);
    close(1);
  };
  ProgramResult result = runProgram(run);
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.errors, Banner +
                               "Wait...\nError - File operation failed!\n"
                               "standard output: error: Bad file descriptor\n\n");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"A.DBF"});
}

// `tessmore /dt - < T | head`: the reader of the pipe has gone, and the run ends as cat ends
// then, without a word and with the status a shell gives a program SIGPIPE ended. The files
// behind are not converted.
TEST(ProgramStreamTest, APipeClosedByItsReaderEndsTheRunQuietly) {
  std::string table = "Name |Age|\r\n\r\n";
  for (int record = 0; record < 50000; ++record) table += "Ivan  12 \r\n";
  struct Case {
    std::vector<std::string> arguments;
  };
  const std::vector<Case> cases = {
      {{"/dt", "-", "B.DBF"}},
      {{"/td", "-"}},
      {{"/td", "--csv", "-"}},
      {{"--help"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front() + " " + c.arguments.back());
    ScratchDirectory dir;
    dir.write("A.DBF", readFile(Examples + "/EXAMPLE.DBF"));
    dir.write("B.DBF", readFile(Examples + "/EXAMPLE.DBF"));
    dir.write("A.TXT", table);
    dir.write("A.csv", "Name,Age\r\nIvan,12\r\n");
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.begin(), "-q");
    ProgramRun run(Tessmore, arguments, dir.path());
    const bool csv =
        std::find(c.arguments.begin(), c.arguments.end(), "--csv") != c.arguments.end();
    const std::string input = c.arguments[0] == "/dt" ? "A.DBF" : csv ? "A.csv" : "A.TXT";
    run.inChild = [input] {
      openOn(0, input.c_str(), O_RDONLY);
      int ends[2];
      if (pipe(ends) != 0 || dup2(ends[1], 1) != 1) _exit(125);
      close(ends[0]);
      close(ends[1]);
    };
    ProgramResult result = runProgram(run);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.status, 141);
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"A.DBF", "A.TXT", "A.csv", "B.DBF"}));
  }
}

// `tessmore /dt X.DBF X.PBF`: both would write X.txt; the second is refused.
TEST(ProgramStreamTest, OneOutputNameTwice) {
  ScratchDirectory dir;
  dir.write("X.DBF", readFile(Examples + "/EXAMPLE.DBF"));
  dir.write("X.PBF", readFile(Examples + "/EXAMPLE.PBF"));
  ProgramResult result = runProgram({Tessmore, {"/dt", "X.DBF", "X.PBF"}, dir.path()});
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.errors, Banner + "X.DBF\nWait...\nDone!\n" +
                               "X.PBF\nWait...\nError - Output file was already written by "
                               "this run!\nX.txt: error: already written by this run\n\n");
  EXPECT_EQ(dir.read("X.txt"), ExampleText);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"X.DBF", "X.PBF", "X.txt"}));
}

// `tessmore /dt - B.DBF < A.DBF > B.txt`: B.DBF's output would take the place of the text
// standard output holds, in either order.
TEST(ProgramStreamTest, NamedOutputThatIsStandardOutput) {
  const std::string database = readFile(Examples + "/EXAMPLE.DBF");
  const std::string pattern = readFile(Examples + "/EXAMPLE.PBF");
  const std::string refused =
      "B.DBF\nWait...\nError - Output file is the standard output of this run!\nB.txt: error: "
      "also the standard output of this run\n\n";
  const std::string converted = "-\nWait...\nDone!\n";
  for (bool standardFirst : {true, false}) {
    SCOPED_TRACE(standardFirst ? "- B.DBF" : "B.DBF -");
    ScratchDirectory dir;
    dir.write("A.DBF", database);
    dir.write("B.DBF", pattern);
    ProgramRun run(Tessmore, {"/dt", standardFirst ? "-" : "B.DBF", standardFirst ? "B.DBF" : "-"},
                   dir.path());
    run.inChild = [] {
      openOn(0, "A.DBF", O_RDONLY);
      openOn(1, "B.txt", O_WRONLY | O_CREAT | O_TRUNC);
    };
    ProgramResult result = runProgram(run);
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.errors, Banner + (standardFirst ? converted + refused : refused + converted));
    EXPECT_EQ(dir.read("B.txt"), ExampleText);
    EXPECT_EQ(dir.read("B.DBF"), pattern);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"A.DBF", "B.DBF", "B.txt"}));
  }
}

}  // namespace
}  // namespace tc::testing
