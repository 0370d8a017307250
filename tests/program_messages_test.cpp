// What scripts, logs and editors do with the messages of the real programs: runs in parallel
// into one pipe, places an editor jumps to, a check that writes nothing, strict warnings,
// and the refusals that say what the input really is.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>

#include "tests/program_runner.h"

namespace tc::testing {
namespace {

const std::string ExampleText = "Name |Age|\r\n\r\nIvan  12    \r\nPetr  7     ";

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Each message goes out in one write, so runs sharing one pipe never tear each other's lines.
TEST(ProgramMessagesTest, ParallelRunsKeepTheirLinesWhole) {
  ScratchDirectory dir;
  const std::string script =
      "for run in $(seq 1 16); do\n"
      "  \"$0\" -q /td $(seq -f \"MISS%02g-$run.TXT\" 1 25) &\n"
      "done\n"
      "wait\n";
  ProgramResult result = runProgram({"/bin/sh", {"-c", script, Tessmore}, dir.path()});
  std::map<std::string, int> kinds;
  for (const std::string& line : linesOf(result.errors)) {
    std::string kind = line;
    if (line.rfind("MISS", 0) == 0 && line.find(".TXT") != std::string::npos)
      kind = "NAME" + line.substr(line.find(".TXT"));
    ++kinds[kind];
  }
  const int messages = 16 * 25;
  EXPECT_EQ(kinds["NAME.TXT"], messages) << result.errors;
  EXPECT_EQ(kinds["Error - Input file not found!"], messages);
  EXPECT_EQ(kinds["NAME.TXT: error: no such file"], messages);
  EXPECT_EQ(kinds[""], messages);
  EXPECT_EQ(kinds.size(), 4u) << result.errors;
  EXPECT_EQ(result.errors.find('\a'), std::string::npos);  // no bell into a pipe
}

// A log of warnings and refusals is a list of places for an editor: vim's quickfix reads
// each as the file, line and column it names.
TEST(ProgramMessagesTest, PlacesAnEditorJumpsTo) {
  if (system("command -v vim >/dev/null 2>&1") != 0) GTEST_SKIP() << "vim is not installed";
  ScratchDirectory dir;
  dir.write("EDITED.TXT", "Name |Age|\r\n\r\nIvan  12\r\nPetr  7  4\r\n");
  dir.write("BROKEN.TXT", "Name |Age|\r\nIv\xFCn\r\n");
  const std::string script =
      "\"$0\" -q /td EDITED.TXT BROKEN.TXT 2> log\n"
      "vim -es -q log -c 'call writefile(map(filter(getqflist(), {_, q -> q.valid}), "
      "{_, q -> bufname(q.bufnr) . \" \" . q.lnum . \" \" . q.col}), \"places\")' -c 'qa!' "
      "< /dev/null > /dev/null 2>&1\n"
      "cat places\n";
  ProgramResult result = runProgram({"/bin/sh", {"-c", script, Tessmore}, dir.path()});
  EXPECT_EQ(linesOf(result.output), (std::vector<std::string>{"EDITED.TXT 4 10", "BROKEN.TXT 2 3"}))
      << readFile(dir / "log");
}

// In a log of several files every refusal is labelled, as a warning is: those placed in the
// file as a whole too (a name not there, no table, a file that cannot be written).
TEST(ProgramMessagesTest, EveryRefusalInALogIsLabelled) {
  ScratchDirectory dir;
  dir.write("EDITED.TXT", "Name |Age|\r\n\r\nIvan  12\r\nPetr  7  4\r\n");
  dir.write("T.DBF", readFile(Examples + "/EXAMPLE.DBF"));
  mkdir((dir / "SOMEDIR").c_str(), 0755);
  mkdir((dir / "RO.dbf").c_str(), 0755);
  dir.write("RO.TXT", ExampleText);
  const ProgramResult result =
      runProgram({Tessmore,
                  {"-q", "/td", "EDITED.TXT", "MISSING.TXT", "SOMEDIR", "T.DBF", "RO.TXT"},
                  dir.path()});
  std::vector<std::string> placed;
  for (const std::string& line : linesOf(result.errors))
    if (line.find(": ") != std::string::npos) placed.push_back(line);
  EXPECT_EQ(placed, (std::vector<std::string>{
                        "EDITED.TXT:4:10: warning: 4 (0x34) in a separator place is dropped",
                        "MISSING.TXT: error: no such file",
                        "SOMEDIR: error: a directory, not a file",
                        "T.DBF: error: a database file, not a text table; /dt reads it",
                        "RO.dbf: error: Is a directory",
                    }))
      << result.errors;

  ProgramRun russian{Kolvarin, {"-q", "/td", "MISSING.TXT"}, dir.path()};
  russian.environment = {"LC_ALL=C.UTF-8"};
  EXPECT_NE(runProgram(russian).errors.find("MISSING.TXT: ошибка: "), std::string::npos);
}

// Columns count characters, as GCC's do; vim's %c counts bytes, so the README's errorformat
// reads them with %v, and vim lands on the character named: the ninth, the 17th byte of a
// line of Cyrillic.
TEST(ProgramMessagesTest, VimReadsCharacterColumnsWithTheReadmesErrorformat) {
  if (system("command -v vim >/dev/null 2>&1") != 0) GTEST_SKIP() << "vim is not installed";
  ScratchDirectory dir;
  dir.write("U.TXT", "Имя     |Город |\r\n\r\nИвановаяXМосква\r\n");
  const std::string script =
      "\"$0\" -q --utf8 /td U.TXT 2> log\n"
      "vim -es --cmd 'set efm^=%f:%l:%v:\\ %m' -q log -c cfirst -c 'call writefile([bufname(\"%\") "
      ". \" \" . line(\".\") . \" \" . virtcol(\".\") . \" \" . col(\".\")], \"places\")' -c 'qa!' "
      "< /dev/null > /dev/null 2>&1\n"
      "cat places\n";
  ProgramResult result = runProgram({"/bin/sh", {"-c", script, Tessmore}, dir.path()});
  EXPECT_EQ(result.output, "U.TXT 3 9 17\n") << readFile(dir / "log");
}

// --check converts and reports but writes nothing; --strict makes a warning refuse the file.
TEST(ProgramMessagesTest, CheckAndStrict) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::string errors;
    const char* output;  // what T.dbf holds afterwards, or nullptr
    std::string standardOutput;
    std::size_t written = 0;  // outputs beside the inputs
  };
  const std::string warning = "T.TXT:4:10: warning: 4 (0x34) in a separator place is dropped\n";
  const std::string asError =
      "Error - Incorrect input file!\nT.TXT:4:10: error: 4 (0x34) in a separator place is "
      "dropped\n\n";
  const Case cases[] = {
      {"check", {"-t", "/td", "T.TXT"}, 0, warning, "old", ""},
      {"check of a clean text", {"--check", "/td", "CLEAN.TXT"}, 0, "", "old", ""},
      {"check of a refused text",
       {"-t", "/td", "BAD.TXT"},
       2,
       "Error - Incorrect input file!\nBAD.TXT:2:3: error: byte 0xFC (№) cannot be stored\n\n",
       "old",
       ""},
      {"check of a stream",
       {"-t", "/td", "-"},
       0,
       "-:4:10: warning: 4 (0x34) in a separator place is dropped\n",
       "old",
       ""},
      {"strict", {"--strict", "/td", "T.TXT"}, 2, asError, "old", ""},
      {"strict of a clean text", {"--strict", "/td", "CLEAN.TXT"}, 0, "", "old", "", 1},
      {"strict check", {"-t", "--strict", "/td", "T.TXT"}, 2, asError, "old", ""},
      {"neither", {"/td", "T.TXT"}, 0, warning, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    dir.write("T.TXT", "Name |Age|\r\n\r\nIvan  12\r\nPetr  7  4\r\n");
    dir.write("CLEAN.TXT", ExampleText);
    dir.write("BAD.TXT", "Name |\r\nIv\xFCn\r\n");
    dir.writeOlder("T.dbf", "old");
    std::vector<std::string> arguments = {"-q"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    ProgramRun run{Tessmore, arguments, dir.path()};
    run.standardInput = readFile(dir / "T.TXT");
    run.environment = {"LC_ALL=C"};
    ProgramResult result = runProgram(run);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.errors, c.errors);
    EXPECT_EQ(result.output, c.standardOutput);
    if (c.output) {
      EXPECT_EQ(dir.read("T.dbf"), std::string(c.output));
      // No other output, and no temporary file beside them.
      EXPECT_EQ(dir.entries().size(), 4u + c.written);
    } else {
      EXPECT_NE(dir.read("T.dbf"), std::string("old"));
    }
  }
}

std::string repeated(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

// Warnings and refusals that name what is really wrong.
TEST(ProgramMessagesTest, WhatIsReallyWrong) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    const char* file;
    std::string bytes;
    int status;
    std::string errors;
  };
  const Case cases[] = {
      {"a tab in the header line",
       {"/td", "T.TXT"},
       "T.TXT",
       "Name\t|Age|\r\nIvan 12\r\n",
       0,
       "T.TXT:1:5: warning: control byte 0x09 in the header line is skipped; the widths of the "
       "columns from here on change\n"},
      // The header's last cell runs on over the records to the next "|"; past 249 bytes it
      // is still the missing "|" (or the stray space) that is told, at its place.
      {"a missing last | before many records",
       {"/td", "T.TXT"},
       "T.TXT",
       "Name |Age\r\n\r\n" + repeated("Ivan  12\r\n", 40),
       2,
       "Error - Incorrect input file!\nT.TXT:1:10: error: the header line does not end with |\n\n"},
      {"a stray space behind the last | before many records",
       {"/td", "T.TXT"},
       "T.TXT",
       "Name |Age| \r\n\r\n" + repeated("Ivan  12\r\n", 40),
       2,
       "Error - Incorrect input file!\nT.TXT:1:11: error: the header line does not end with |\n\n"},
      {"a header cell of 249 bytes on its line",
       {"/td", "T.TXT"},
       "T.TXT",
       std::string(249, 'N') + "|\r\n",
       2,
       "Error - Incorrect input file!\nT.TXT:1:1: error: a header cell of 249 bytes or more\n\n"},
      {"a database given to /td",
       {"/td", "T.DBF"},
       "T.DBF",
       readFile(Examples + "/EXAMPLE.DBF"),
       2,
       "Error - Incorrect input file!\nT.DBF: error: a database file, not a text table; /dt reads "
       "it\n\n"},
      {"a pattern given to /tp",
       {"/tp", "T.PBF"},
       "T.PBF",
       readFile(Examples + "/EXAMPLE.PBF"),
       2,
       "Error - Incorrect input file!\nT.PBF: error: a pattern file, not a text table; /pt reads "
       "it\n\n"},
      {"a text whose first name begins DBF", {"/td", "T.TXT"}, "T.TXT", "DBFNAME|\r\nx\r\n", 0, ""},
      {"a Windows text, its letters 0xC0 to 0xFF, is pointed to iconv",
       {"/td", "W.TXT"},
       "W.TXT",
       "\xC8\xEC\xFF |\xC3\xEE\xF0\xEE\xE4|\r\n\r\n\xC8\xE2\xE0\xED "
       "\xCC\xEE\xF1\xEA\xE2\xE0\r\n\xCF\xB8\xF2\xF0 \xD2\xE2\xE5\xF0\xFC \r\n\xDF\xEA\xEE\xE2 "
       "\xCE\xEC\xF1\xEA  \r\n",
       2,
       "Error - Incorrect input file!\nW.TXT:1:3: error: byte 0xFF (no-break space) cannot be "
       "stored\nW.TXT: most of its letters are bytes 0xC0 to 0xFF, as in a Windows code page; "
       "convert it to code page 866 first: iconv -f CP1251 -t CP866\n\n"},
      {"a code page 866 text with a marker byte is not",
       {"/td", "D.TXT"},
       "D.TXT",
       "\x88\xAC\xEF |\x83\xAE\xE0\xAE\xA4|\r\n\r\n\x88\xA2\xA0\xAD "
       "\x8C\xAE\xE1\xAA\xA2\xA0\r\n\x8F\xF1\xE2\xE0 \x92\xA2\xA5\xE0\xEC \r\n\x9F\xAA\xAE\xA2 "
       "\x8E\xAC\xE1\xAA\xFF \r\n",
       2,
       "Error - Incorrect input file!\nD.TXT:5:10: error: byte 0xFF (no-break space) cannot be "
       "stored\n\n"},
      {"a UTF-8 warning shows the character",
       {"--utf8", "/td", "T.TXT"},
       "T.TXT",
       "Имя |Возраст|\r\nИванаЯ12\r\n",
       0,
       "T.TXT:2:5: warning: U+0430 (\xD0\xB0) in a separator place is dropped\n"},
      {"a UTF-8 fault behind a cell that starts with a space",
       {"--utf8", "/td", "H.TXT"},
       "H.TXT",
       "A| \xF8"
       "B|\r\n\r\nxx\r\n",
       2,
       "Error - Incorrect input file!\nH.TXT:1:4: error: invalid UTF-8 (0xF8)\n\n"},
      {"a character outside the code page there",
       {"--utf8", "/td", "H.TXT"},
       "H.TXT",
       "A| \xC3\xA9|\r\n",
       2,
       "Error - Incorrect input file!\nH.TXT:1:4: error: character U+00E9 (\xC3\xA9) is not in "
       "code page "
       "866\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    dir.write(c.file, c.bytes);
    std::vector<std::string> arguments = {"-q"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    ProgramRun run{Tessmore, arguments, dir.path()};
    run.environment = {"LC_ALL=C.UTF-8"};
    ProgramResult result = runProgram(run);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.errors, c.errors);
  }
}

// Standard streams that cannot be what they are asked to be.
TEST(ProgramMessagesTest, StandardStreamsThatCannotServe) {
  ScratchDirectory dir;
  mkdir((dir / "SOMEDIR").c_str(), 0755);
  dir.write("T.TXT", ExampleText);
  // A directory on standard input is no table, as a named one is not.
  ProgramResult fromDirectory =
      runProgram({"/bin/sh", {"-c", "\"$0\" -q /dt - < SOMEDIR", Tessmore}, dir.path()});
  EXPECT_EQ(fromDirectory.status, 2);
  EXPECT_EQ(fromDirectory.errors,
            "Error - Incorrect input file!\n-: error: a directory, not a file\n\n");

  // A database is not written to a terminal; a text table may be.
  for (const char* option : {"/td", "/dt"}) {
    SCOPED_TRACE(option);
    ProgramRun run{Tessmore, {"-q", option, "-"}, dir.path()};
    run.terminal = true;
    run.standardInput =
        std::string(option) == "/td" ? ExampleText : readFile(Examples + "/EXAMPLE.DBF");
    run.inChild = [] {
      int tty = open("/dev/tty", O_RDWR);
      if (tty == -1 || dup2(tty, 1) == -1) _exit(125);
    };
    ProgramResult result = runProgram(run);
    if (std::string(option) == "/td") {
      EXPECT_EQ(result.status, 3);
      EXPECT_NE(
          result.terminal.find("Error - File operation failed!\r\n-: error: standard output is a "
                               "terminal: redirect it to a file or a pipe\r\n"),
          std::string::npos)
          << result.terminal;
      EXPECT_EQ(result.terminal.find("DBF"), std::string::npos);
    } else {
      EXPECT_EQ(result.status, 0);
      EXPECT_NE(result.terminal.find("Name |Age|"), std::string::npos) << result.terminal;
    }
  }
}

}  // namespace
}  // namespace tc::testing
