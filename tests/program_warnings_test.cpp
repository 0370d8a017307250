// Warnings of the real programs: after the done note, one line each, at most ten and then a
// count; the conversion and the exit status are as without them.
#include <gtest/gtest.h>

#include <string>

#include "tests/program_runner.h"

namespace tc::testing {
namespace {

TEST(ProgramWarningsTest, EditsThatLoseBytesAreToldWithTheirPlace) {
  ScratchDirectory dir;
  dir.write("OVER.TXT", "Name |Age|\n\nAlexandra 40\n");
  dir.write("BOM.TXT", "\xEF\xBB\xBFName |Age|\r\n");
  std::string many = "Name |Age|\r\n";
  for (int line = 0; line < 12; ++line) many += "Ivan X12\r\n";
  dir.write("MANY.TXT", many);
  ProgramResult result =
      runProgram({Tessmore, {"/td", "OVER.TXT", "BOM.TXT", "MANY.TXT"}, dir.path()});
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
                "BOM.TXT\nWait...\nDone!\n" +
                "BOM.TXT:1:1: warning: the text starts with a byte order mark (EF BB BF); it "
                "becomes part of the first header cell\n" +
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

// Only the Russian build, whose tables are in code page 866, takes a UTF-8 text for a mistake.
TEST(ProgramWarningsTest, TheRussianBuildToldOfAUtf8Text) {
  ScratchDirectory dir;
  dir.write("U.TXT", "Имя      |\r\nИван\r\n");
  ProgramResult russian = runProgram({Kolvarin, {"/td", "U.TXT"}, dir.path()});
  EXPECT_EQ(russian.status, 0);
  EXPECT_NE(russian.errors.find("iconv -f UTF-8 -t CP866"), std::string::npos) << russian.errors;
  ProgramResult english = runProgram({Tessmore, {"/td", "U.TXT"}, dir.path()});
  EXPECT_EQ(english.status, 0);
  EXPECT_EQ(english.errors, Banner + "Wait...\nDone!\n");
}

}  // namespace
}  // namespace tc::testing
