// The real programs, run as a user runs them: what reaches the terminal or standard error,
// what lands on the disk and the exit status. Without a terminal no run pauses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/program_runner.h"

namespace tc::testing {
namespace {

const std::string ExampleText = "Name |Age|\r\n\r\nIvan  12    \r\nPetr  7     ";

TEST(ProgramTest, ConvertsTheShippedExampleWithoutWaiting) {
  ScratchDirectory dir;
  dir.write("EXAMPLE.DBF", readFile(Examples + "/EXAMPLE.DBF"));
  ProgramResult result = runProgram({Tessmore, {"/dt", "EXAMPLE.DBF"}, dir.path()});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.errors, Banner + "Wait...\nDone!\n");
  EXPECT_EQ(dir.read("EXAMPLE.txt"), ExampleText);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"EXAMPLE.DBF", "EXAMPLE.txt"}));
  EXPECT_LT(result.seconds, 3);
}

// A locale of `codeset` made for the test in `dir`, named there as "ru_RU.CODESET"; false
// when this system cannot make one.
// -c: ru_RU's yes and no words have no letters in a Latin character set, which localedef
// otherwise takes as an error; the character set is all these tests need of the locale.
bool makeLocale(const ScratchDirectory& dir, const std::string& codeset) {
  const std::string command =
      "localedef -c -i ru_RU -f " + codeset + " " + (dir / "ru_RU.") + codeset + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// The Russian rows are code page 866 bytes, shown in the encoding of the locale whether they
// go to a terminal, to standard error (logs, CI) or, for the help, to standard output: UTF-8
// under a UTF-8 locale and under C and POSIX, which name no encoding of their own; the bytes
// themselves only under a CP866 locale; through iconv under another, with '?' for what it
// lacks.
TEST(ProgramTest, RussianRowsFollowTheLocale) {
  ScratchDirectory locales;
  if (!makeLocale(locales, "IBM866") || !makeLocale(locales, "KOI8-R") ||
      !makeLocale(locales, "ISO-8859-1"))
    GTEST_SKIP() << "localedef cannot make the locales (the locales package is missing)";
  const std::string cp866Title = "\x8A\xAE\xAD\xA2\xA5\xE0\xE2\xA5\xE0 DBF(PBF)-TXT v.1.00";
  const std::string utf8Title = "Конвертер DBF(PBF)-TXT v.1.00";
  const std::string koi8Title = "\xEB\xCF\xCE\xD7\xC5\xD2\xD4\xC5\xD2 DBF(PBF)-TXT v.1.00";
  // The help of -h starts with how the program is called.
  const std::string cp866Usage = "\x88\xE1\xAF\xAE\xAB\xEC\xA7\xAE\xA2\xA0\xAD\xA8\xA5: kolvarin ";
  const std::string utf8Usage = "Использование: kolvarin ";
  struct Case {
    const char* name;
    const char* option;
    bool terminal;
    std::string locale;
    std::string expected;
  };
  const Case cases[] = {
      {"UTF-8 terminal", "/?", true, "LC_ALL=C.UTF-8", utf8Title},
      {"C terminal", "/?", true, "LC_ALL=C", utf8Title},
      {"POSIX without terminal", "/?", false, "LC_ALL=POSIX", utf8Title},
      {"no locale set", "/?", false, "LANG=", utf8Title},
      {"a locale not installed", "/?", false, "LC_ALL=xx_YY.UTF-16", utf8Title},
      {"C standard output", "--help", false, "LC_ALL=C", utf8Usage},
      {"CP866 terminal", "/?", true, "LC_ALL=ru_RU.IBM866", cp866Title},
      {"CP866 standard output", "--help", false, "LC_ALL=ru_RU.IBM866", cp866Usage},
      {"KOI8-R without terminal", "/?", false, "LC_ALL=ru_RU.KOI8-R", koi8Title},
      {"Latin-1", "/?", false, "LC_ALL=ru_RU.ISO-8859-1", "????????? DBF(PBF)-TXT v.1.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRun run{Kolvarin, {c.option}};
    run.terminal = c.terminal;
    run.environment = {c.locale, "LOCPATH=" + locales.path()};
    ProgramResult result = runProgram(run);
    EXPECT_EQ(result.status, 0);
    const std::string& shown = std::string(c.option) == "--help" ? result.output
                               : c.terminal                      ? result.terminal
                                                                 : result.errors;
    EXPECT_NE(shown.find(c.expected), std::string::npos) << shown;
  }
}

TEST(ProgramTest, RefusesToReplaceItsInput) {
  ScratchDirectory dir;
  const std::string database = readFile(Examples + "/EXAMPLE.DBF");
  dir.write("H.DBF", database);
  ASSERT_EQ(link((dir / "H.DBF").c_str(), (dir / "H.txt").c_str()), 0);
  dir.write("S.DBF", database);
  ASSERT_EQ(symlink("S.DBF", (dir / "S.txt").c_str()), 0);
  ProgramResult result = runProgram({Tessmore, {"/dt", "H.DBF", "S.DBF"}, dir.path()});
  EXPECT_EQ(result.status, 3);
  const std::string refusal = "Wait...\nError - Output file would replace the input file!\n";
  const std::string why = ": error: the output would replace the input itself\n\n";
  EXPECT_EQ(result.errors,
            Banner + "H.DBF\n" + refusal + "H.txt" + why + "S.DBF\n" + refusal + "S.txt" + why);
  EXPECT_EQ(dir.read("H.DBF"), database);
  EXPECT_EQ(dir.read("S.DBF"), database);
  EXPECT_EQ(dir.entries().size(), 4u);
}

TEST(ProgramTest, KeepsAReadOnlyOutputEvenForRoot) {
  ScratchDirectory dir;
  dir.write("T.DBF", readFile(Examples + "/EXAMPLE.DBF"));
  dir.write("T.txt", "old");
  chmod((dir / "T.txt").c_str(), 0444);
  ProgramResult result = runProgram({Tessmore, {"/dt", "T.DBF"}, dir.path()});
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.errors, Banner +
                               "Wait...\nError - File operation failed!\n"
                               "T.txt: error: Permission denied\n\n");
  EXPECT_EQ(dir.read("T.txt"), "old");
}

TEST(ProgramTest, RefusalLateInALargeTextLeavesTheOldOutput) {
  ScratchDirectory dir;
  std::string text = "Name |Age|\r\n";
  for (int i = 0; i < 200000; ++i) text += "Ivan  12 \r\n";
  text += "\xFC\r\n";  // "№" in the first column
  dir.write("T.TXT", text);
  dir.writeOlder("T.dbf", "old");
  ProgramRun run{Tessmore, {"/td", "T.TXT"}, dir.path()};
  run.environment = {"LC_ALL=C.UTF-8"};  // the refused character is then shown in UTF-8
  ProgramResult result = runProgram(run);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.errors, Banner +
                               "Wait...\nError - Incorrect input file!\n"
                               "T.TXT:200002:1: error: byte 0xFC (№) cannot be stored\n\n");
  EXPECT_EQ(dir.read("T.dbf"), "old");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"T.TXT", "T.dbf"}));
}

TEST(ProgramTest, SeveralFiles) {
  ScratchDirectory dir;
  dir.write("GOOD.DBF", readFile(Examples + "/EXAMPLE.DBF"));
  mkdir((dir / "DIR.DBF").c_str(), 0755);
  ProgramResult result =
      runProgram({Tessmore, {"/dt", "GOOD.DBF", "MISSING.DBF", "DIR.DBF"}, dir.path()});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.errors, Banner + "GOOD.DBF\nWait...\nDone!\n" +
                               "MISSING.DBF\nError - Input file not found!\n" +
                               "MISSING.DBF: error: no such file\n\n" +
                               "DIR.DBF\nError - Incorrect input file!\n"
                               "DIR.DBF: error: a directory, not a file\n\n");
  EXPECT_EQ(dir.read("GOOD.txt"), ExampleText);
}

TEST(ProgramTest, PipelinesGiveTheFileConversionsBytes) {
  const std::string database = readFile(Examples + "/EXAMPLE.DBF");
  ProgramRun toText{Tessmore, {"/dt", "-"}};
  toText.standardInput = database;
  ProgramResult text = runProgram(toText);
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.output, ExampleText);
  EXPECT_EQ(text.errors, Banner + "Wait...\nDone!\n");

  ProgramRun toDatabase{Tessmore, {"/td", "-"}};
  toDatabase.standardInput = readFile(Examples + "/EXAMPLE.TXT");
  ProgramResult back = runProgram(toDatabase);
  EXPECT_EQ(back.status, 0);
  EXPECT_EQ(back.output, database);
}

TEST(ProgramTest, ProgressOnATerminalForLargeInputsOnly) {
  ScratchDirectory dir;
  std::string large = "Name |Age|\r\n";
  large.reserve(70u << 20);
  while (large.size() < (65u << 20)) large += "Ivan  12 \r\n";
  dir.write("BIG.TXT", large);
  dir.write("SMALL.TXT", "Name |Age|\r\nIvan  12 \r\n");
  ProgramRun run{Tessmore, {"--no-wait", "/td", "BIG.TXT", "SMALL.TXT"}, dir.path()};
  run.terminal = true;
  ProgramResult result = runProgram(run);
  EXPECT_EQ(result.status, 0);
  std::size_t small = result.terminal.find("SMALL.TXT");
  ASSERT_NE(small, std::string::npos);
  EXPECT_NE(result.terminal.find("\rWait... 100%\r\nDone!"), std::string::npos);
  EXPECT_LT(result.terminal.find('%'), small);
  EXPECT_EQ(result.terminal.find('%', small), std::string::npos);

  // The same bytes without a terminal.
  ScratchDirectory plain;
  plain.write("BIG.TXT", large);
  EXPECT_EQ(runProgram({Tessmore, {"/td", "BIG.TXT"}, plain.path()}).status, 0);
  EXPECT_EQ(plain.read("BIG.dbf"), dir.read("BIG.dbf"));
}

// What the database format cannot hold is refused with the place, and leaves no file.
TEST(ProgramTest, RefusesTextsTheFormatCannotHold) {
  ScratchDirectory dir;
  std::string many;
  for (int cell = 0; cell < 250; ++cell) many += "a|";
  dir.write("NAME.TXT", "N\xFC |Age|\r\n");
  dir.write("WIDE.TXT", std::string(249, 'A') + "|\r\n");
  dir.write("MANY.TXT", many + "\r\n");
  dir.write("NOBAR.TXT", "no bar here\r\n");
  dir.write("STRAY.TXT", "Name |Age| \r\n\r\nIvan  12\r\n");
  ProgramRun run{
      Tessmore, {"/td", "NAME.TXT", "WIDE.TXT", "MANY.TXT", "NOBAR.TXT", "STRAY.TXT"}, dir.path()};
  run.environment = {"LC_ALL=C"};  // the refused character is shown in UTF-8 there too
  ProgramResult result = runProgram(run);
  EXPECT_EQ(result.status, 2);
  const std::string refused = "Wait...\nError - Incorrect input file!\n";
  EXPECT_EQ(result.errors,
            Banner + "NAME.TXT\n" + refused +
                "NAME.TXT:1:2: error: byte 0xFC (№) cannot be stored\n\n" + "WIDE.TXT\n" + refused +
                "WIDE.TXT:1:1: error: a header cell of 249 bytes or more\n\n" + "MANY.TXT\n" +
                refused + "MANY.TXT:1:499: error: more than 249 fields\n\n" + "NOBAR.TXT\n" +
                refused + "NOBAR.TXT:1:12: error: the header line does not end with |\n\n" +
                "STRAY.TXT\n" + refused +
                "STRAY.TXT:1:11: error: the header line does not end with |\n\n");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"MANY.TXT", "NAME.TXT", "NOBAR.TXT",
                                                     "STRAY.TXT", "WIDE.TXT"}));
}

// A table without records keeps its header, and reads back to it.
TEST(ProgramTest, HeaderOnlyTableRoundTrips) {
  ScratchDirectory dir;
  dir.write("EMPTY.TXT", "Name |Age|\r\n\r\n");
  ASSERT_EQ(runProgram({Tessmore, {"/td", "EMPTY.TXT"}, dir.path()}).status, 0);
  EXPECT_EQ(dir.read("EMPTY.dbf"), std::string("DBF\x05\x04Name\xFE\x03\x03"
                                               "Age\xFD",
                                               16));
  ASSERT_EQ(runProgram({Tessmore, {"/dt", "EMPTY.dbf"}, dir.path()}).status, 0);
  EXPECT_EQ(dir.read("EMPTY.txt"), "Name |Age|\r\n\r\n");
}

}  // namespace
}  // namespace tc::testing
