// Warnings of the real programs: after the done note, one line each, at most ten and then a
// count; the conversion and the exit status are as without them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/program_runner.h"

namespace tc::testing {
namespace {

TEST(ProgramWarningsTest, EditsThatLoseBytesAreToldWithTheirPlace) {
  ScratchDirectory dir;
  dir.write("OVER.TXT", "Name |Age|\n\nAlexandra 40\n");
  std::string many = "Name |Age|\r\n";
  for (int line = 0; line < 12; ++line) many += "Ivan X12\r\n";
  dir.write("MANY.TXT", many);
  ProgramResult result = runProgram({Tessmore, {"/td", "OVER.TXT", "MANY.TXT"}, dir.path()});
  EXPECT_EQ(result.status, 0);
  std::string separator;
  for (int line = 2; line <= 11; ++line)
    separator += "MANY.TXT:" + std::to_string(line) +
                 ":6: warning: X (0x58) in a separator place is dropped\n";
  EXPECT_EQ(result.errors,
            Banner + "OVER.TXT\nWait...\nDone!\n" +
                "OVER.TXT:3:6: warning: n (0x6E) in a separator place is dropped\n"
                "OVER.TXT:3:11: warning: text behind the last column is dropped, from 4 "
                "(0x34) on\n" +
                "MANY.TXT\nWait...\nDone!\n" + separator + "MANY.TXT: warning: 2 more not shown\n");
  EXPECT_TRUE(dir.read("OVER.dbf").has_value());
  EXPECT_TRUE(dir.read("MANY.dbf").has_value());
}

TEST(ProgramWarningsTest, ADatabaseCutShortIsTold) {
  ScratchDirectory dir;
  dir.write("CUT.DBF", std::string("DBF\x05\x04Name\xFE\x03\x03"
                                   "Age\xFD\xFA\xFCIvan \xFC"
                                   "12",
                                   26));
  ProgramResult result = runProgram({Tessmore, {"/dt", "CUT.DBF"}, dir.path()});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.errors, Banner + "Wait...\nDone!\n" +
                               "CUT.DBF: byte 26: warning: the database ends before its end "
                               "mark; it may have been cut short\n");
  EXPECT_EQ(dir.read("CUT.txt"), "Name |Age|\r\n\r\nIvan  12");
}

// A control byte right after a "|" ends the header there, as a line end does, and the cells
// behind it on the line are lost: told, the bytes written as without the warning.
TEST(ProgramWarningsTest, AControlByteThatEndsTheHeaderIsTold) {
  struct Case {
    std::string direction;
    std::string text;
    std::string written;
    std::string errors;
  };
  const std::string tabWarning =
      "H.TXT:1:7: warning: control byte 0x09 right after | ends the header line; the columns "
      "behind it are lost\n";
  const std::vector<Case> cases = {
      {"/td", "Name |\tAge|\r\n\r\nIvan\r\nPetr\r\n",
       std::string("DBF\x05\x04Name\xFD\xFA\xFC"
                   "Age| \xFC\xFA\xFCIvan \xFC\xFA\xFCPetr \xFC\xFB\xFF\xFF\xFF",
                   38),
       tabWarning},
      {"/tp", "Name |\tAge|\r\n", std::string("PBF\x05\x04Name\xFD", 10), tabWarning},
      // Nothing behind it on the line, nothing lost.
      {"/tp", "Name |Age|\t\r\n",
       std::string("PBF\x05\x04Name\xFE\x03\x03"
                   "Age\xFD",
                   16),
       ""},
      {"/tp", "Name |Age|\x1A",
       std::string("PBF\x05\x04Name\xFE\x03\x03"
                   "Age\xFD",
                   16),
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ScratchDirectory dir;
    dir.write("H.TXT", c.text);
    ProgramResult result = runProgram({Tessmore, {"-q", c.direction, "H.TXT"}, dir.path()});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.errors, c.errors);
    EXPECT_EQ(dir.read(c.direction == "/td" ? "H.dbf" : "H.pbf"), c.written);
    if (c.errors.empty()) continue;
    ProgramResult strict =
        runProgram({Tessmore, {"-q", "--strict", c.direction, "H.TXT"}, dir.path()});
    EXPECT_EQ(strict.status, 2);
  }
}

// A UTF-8 text read without --utf8 is refused where that would damage the table: a byte
// order mark, or a UTF-8-looking text that loses text. The hint tells how to read it.
TEST(ProgramWarningsTest, UTF8MisreadsAreRefused) {
  const std::string hint =
      "the text looks like UTF-8, but column widths count bytes; read it with --utf8=CP, CP "
      "the table's code page (tessmore --utf8=list lists them)\n";
  const std::string mark =
      "T.TXT:1:1: error: the text starts with a byte order mark (EF BB BF); it becomes part of the "
      "first "
      "header cell\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string text;
    std::string errors;  // empty: converted
  };
  const std::vector<Case> cases = {
      {{"/td"}, "\xEF\xBB\xBFName |Age|\r\n\r\nIvan  12\r\n", mark + "T.TXT: error: " + hint},
      {{"/tp"}, "\xEF\xBB\xBFName |Age|\r\n", mark + "T.TXT: error: " + hint},
      {{"/td", "--csv"}, "\xEF\xBB\xBFName,Age\r\nIvan,12\r\n", mark + "T.TXT: error: " + hint},
      // Two bytes a letter: "Иван" runs over the column of "Имя ", seven bytes wide.
      {{"/td"},
       "Имя |Возраст|\r\n\r\nИван 12\r\n",
       "T.TXT: error: " + hint +
           "T.TXT:3:8: error: \xE2\x95\x9C (0xBD) in a separator place is dropped\n"},
      {{"/td"},
       "Nm|\r\n\r\nЖ Ж\r\n",
       "T.TXT: error: " + hint +
           "T.TXT:3:4: error: text behind the last column is dropped, from \xE2\x95\xA8 (0xD0) "
           "on\n"},
      // Nothing lost: converted, with the warning.
      {{"/td"}, "Имя     |\r\n\r\nИван    \r\n", ""},
      {{"/td", "--utf8"}, "\xEF\xBB\xBFName |Age|\r\n\r\nIvan  12\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ScratchDirectory dir;
    dir.write("T.dbf", "old");
    dir.write("T.pbf", "old");
    dir.write("T.TXT", c.text);
    std::vector<std::string> arguments = {"-q"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    arguments.push_back("T.TXT");
    ProgramRun run{Tessmore, arguments, dir.path()};
    run.environment = {"LC_ALL=C.UTF-8"};
    ProgramResult result = runProgram(run);
    if (c.errors.empty()) {
      EXPECT_EQ(result.status, 0);
      EXPECT_NE(dir.read("T.dbf"), std::string("old"));
      continue;
    }
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.errors, "Error - Incorrect input file!\n" + c.errors + "\n");
    EXPECT_EQ(dir.read("T.dbf"), std::string("old"));
    EXPECT_EQ(dir.read("T.pbf"), std::string("old"));
  }
}

// Both builds take a UTF-8 text read without --utf8 for a mistake, whatever its script.
// A table that holds a byte its text cannot hold is written as it is, and told, at its place
// in the text or CSV written, in both builds.
TEST(ProgramWarningsTest, ABytesTheTextCannotHoldAreTold) {
  ScratchDirectory dir;
  dir.write("T.DBF", std::string("DBF\x05\x04Name\xFE\x03\x03"
                                 "Age\xFD\xFA\xFCIvan \xFC"
                                 "12 \xFC\xFA\xFC"
                                 "Pe\ntr\xFC"
                                 "7  \xFC\xFB\xFF\xFF\xFF",
                                 44));
  const std::string told =
      ": warning: byte 0x0A of a name or value here is one the text cannot hold; this table "
      "will not come back from its text\n";
  ProgramResult text = runProgram({Tessmore, {"-q", "/dt", "T.DBF"}, dir.path()});
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.errors, "T.txt:4:3" + told);
  EXPECT_EQ(dir.read("T.txt"), "Name |Age|\r\n\r\nIvan  12   \r\nPe\ntr 7     ");
  // The CSV holds it, quoted: a name would be told, a value is not looked at.
  ProgramResult csv = runProgram({Tessmore, {"-q", "/dt", "--csv=;", "T.DBF"}, dir.path()});
  EXPECT_EQ(csv.errors, "");
  EXPECT_EQ(dir.read("T.csv"), "Name;Age\r\nIvan;12\r\n\"Pe\ntr\";7\r\n");
  ProgramResult strict =
      runProgram({Tessmore, {"-q", "--strict", "-c", "/dt", "T.DBF"}, dir.path()});
  EXPECT_EQ(strict.status, 2);
  EXPECT_EQ(strict.output, "");
  ProgramRun russian{Kolvarin, {"-q", "/dt", "T.DBF"}, dir.path()};
  russian.environment = {"LC_ALL=C.UTF-8"};
  ProgramResult russianText = runProgram(russian);
  EXPECT_NE(russianText.errors.find("T.txt:4:3: "), std::string::npos) << russianText.errors;
  EXPECT_NE(russianText.errors.find("из текста эта таблица не вернётся"), std::string::npos)
      << russianText.errors;
}

TEST(ProgramWarningsTest, BothBuildsTellOfAUtf8Text) {
  const std::string warning =
      "warning: the text looks like UTF-8, but column widths count bytes; read it with "
      "--utf8=CP, CP the table's code page (tessmore --utf8=list lists them)\n";
  ScratchDirectory dir;
  dir.write("CYRILLIC.TXT", "Имя      |\r\nИван\r\n");
  dir.write("HEBREW.TXT", "שם      |\r\nדוד\r\n");
  dir.write("LATIN.TXT", "Nom     |\r\nRené\r\n");
  ProgramResult english =
      runProgram({Tessmore, {"-q", "/td", "CYRILLIC.TXT", "HEBREW.TXT", "LATIN.TXT"}, dir.path()});
  EXPECT_EQ(english.status, 0);
  EXPECT_EQ(english.errors, "CYRILLIC.TXT\nCYRILLIC.TXT: " + warning + "HEBREW.TXT\nHEBREW.TXT: " +
                                warning + "LATIN.TXT\nLATIN.TXT: " + warning);
  ProgramRun russian{Kolvarin, {"-q", "/td", "CYRILLIC.TXT"}, dir.path()};
  russian.environment = {"LC_ALL=C.UTF-8"};
  ProgramResult told = runProgram(russian);
  EXPECT_EQ(told.status, 0);
  EXPECT_NE(told.errors.find("читайте его с --utf8=CP"), std::string::npos) << told.errors;
  // Read with --utf8, "├й" is C3 A9 in code page 866, the UTF-8 form of "é", by chance.
  dir.write("CHANCE.TXT", "Name |\r\n\r\n├й\r\n");
  ProgramResult chance = runProgram({Tessmore, {"-q", "--utf8", "/td", "CHANCE.TXT"}, dir.path()});
  EXPECT_EQ(chance.status, 0);
  EXPECT_EQ(chance.errors, "");
}

}  // namespace
}  // namespace tc::testing
