// A file named without an option, as Explorer passes a file dropped on the program: the
// direction comes from the file itself.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "driver/table_converter.h"
#include "platform/fake_platform.h"

namespace tc {
namespace {

const std::string Header =
    "\x05\x04Name\xFE\x03\x03"
    "Age\xFD";
const std::string Database = "DBF" + Header +
                             "\xFA\xFCIvan \xFC"
                             "12 \xFC\xFB\xFF\xFF\xFF";
const std::string Pattern = "PBF" + Header;
const std::string Text = "Name |Age|\r\n\r\nIvan  12\r\n";
const std::string HeaderText = "Name |Age|\r\n\r\n";

TEST(DroppedFileTest, TheFileTellsTheDirection) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* output;
    std::string converted;
  };
  const Case cases[] = {
      {"a database", Database, "IN.txt", "Name |Age|\r\n\r\nIvan  12    "},
      {"a pattern", Pattern, "IN.txt", HeaderText},
      {"a text table", Text, "IN.dbf", Database},
      {"a text table with a lone LF", "Name |Age|\nIvan  12\n", "IN.dbf", Database},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform platform;
    platform.addFile("IN.XXX", c.bytes);
    EXPECT_EQ(runTableConverter({"IN.XXX"}, platform, englishCatalog()), ExitConverted);
    EXPECT_EQ(platform.file(c.output), c.converted);
  }
}

// Several files dropped at once are all converted, in the first one's direction; flags typed
// before the first name still count.
TEST(DroppedFileTest, EveryNameIsConverted) {
  FakePlatform platform;
  platform.addFile("A.DBF", Database);
  platform.addFile("-B.DBF", Database);
  EXPECT_EQ(runTableConverter({"A.DBF", "-B.DBF"}, platform, englishCatalog()), ExitConverted);
  EXPECT_TRUE(platform.file("A.txt"));
  EXPECT_TRUE(platform.file("-B.txt"));
  FakePlatform quiet;
  quiet.addFile("A.DBF", Database);
  EXPECT_EQ(runTableConverter({"-q", "A.DBF"}, quiet, englishCatalog()), ExitConverted);
  EXPECT_TRUE(quiet.file("A.txt"));
  EXPECT_EQ(quiet.console(), "");
}

// A file that asks for no direction is refused as an invalid option, with the help's pointer;
// a first argument that names no file, or a directory, is the invalid option it always was.
TEST(DroppedFileTest, AnythingElseIsRefused) {
  struct Case {
    const char* what;
    std::optional<std::string> bytes;  // none: a directory
    const char* detail;
  };
  const Case cases[] = {
      {"a text without a header", std::string("Name Age\r\nIvan 12\r\n"),
       "\"IN.XXX\" is neither a table file nor a text table, and no option was given; tessmore "
       "-h lists the options"},
      {"an empty file", std::string(),
       "\"IN.XXX\" is neither a table file nor a text table, and no option was given; tessmore "
       "-h lists the options"},
      {"a header cut short", std::string("Name |Age"),
       "\"IN.XXX\" is neither a table file nor a text table, and no option was given; tessmore "
       "-h lists the options"},
      {"a directory", std::nullopt, "\"IN.XXX\" is not an option; tessmore -h lists the options"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform platform;
    if (c.bytes)
      platform.addFile("IN.XXX", *c.bytes);
    else
      platform.addDirectory("IN.XXX");
    EXPECT_EQ(runTableConverter({"IN.XXX"}, platform, englishCatalog()), ExitInvalidOption);
    EXPECT_NE(platform.console().find(std::string(c.detail) + "\n"), std::string::npos)
        << platform.console();
    EXPECT_EQ(platform.names().size(), 1u);
  }
  FakePlatform platform;
  EXPECT_EQ(runTableConverter({"MISSING.DBF"}, platform, englishCatalog()), ExitInvalidOption);
  EXPECT_NE(platform.console().find("\"MISSING.DBF\" is not an option"), std::string::npos);
}

}  // namespace
}  // namespace tc
