// The real programs with --utf8: each refusal of a UTF-8 text as the console shows it, the
// flag in pipelines of the programs, and a round trip of the shipped Russian table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/program_runner.h"

namespace tc::testing {
namespace {

// Without a terminal, catalog text reaches standard error as code page 866 bytes and a glyph
// that code page lacks as the text's own UTF-8.
TEST(ProgramUtf8Test, EveryRefusalOfAUtf8Text) {
  struct Case {
    const char* file;
    std::string text;
    std::string detail;
  };
  const std::vector<Case> cases = {
      {"BROKEN.TXT", "Имя |\r\nИв\xD0\r\n", "2:3: invalid UTF-8 (0xD0)"},
      {"CUT.TXT", "Имя |Город\xE2\x95", "1:11: invalid UTF-8 (0xE2 0x95)"},
      {"LATIN.TXT", "Имя |\r\ncafé\r\n", "2:4: character U+00E9 (é) is not in code page 866"},
      {"EMOJI.TXT", "Имя😀|\r\n", "1:4: character U+1F600 (😀) is not in code page 866"},
      {"NUMBER.TXT", "Имя |\r\nИв№\r\n", "2:3: character U+2116 (№) cannot be stored"},
      {"SPACE.TXT", "Им\u00A0|\r\n", "1:3: character U+00A0 (no-break space) cannot be stored"},
      {"LATE.TXT", "\xEF\xBB\xBFИмя |\r\nИв\xEF\xBB\xBF\r\n",
       "2:3: character U+FEFF is not in code page 866"},
  };
  ScratchDirectory dir;
  std::vector<std::string> arguments = {"/td", "--utf8"};
  std::string expected = Banner;
  for (const Case& c : cases) {
    dir.write(c.file, c.text);
    arguments.push_back(c.file);
    expected += std::string(c.file) + "\nWait...\nError - Incorrect input file!\n" + c.file + ":" +
                c.detail + "\n\n";
  }
  // Under a UTF-8 locale every glyph reads right, from the catalog or from the text.
  ProgramRun run{Tessmore, arguments, dir.path()};
  run.environment = {"LC_ALL=C.UTF-8"};
  ProgramResult result = runProgram(run);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.errors, expected);
  EXPECT_EQ(dir.entries().size(), cases.size());  // no output, no temporary file
}

TEST(ProgramUtf8Test, CodePage437Refusals) {
  ScratchDirectory dir;
  dir.write("CYRILLIC.TXT", "Name |\r\nЖ\r\n");
  dir.write("MARKER.TXT", "Name |\r\nx\u207F\r\n");
  dir.write("T.dbf", "old");
  ProgramRun run{Tessmore, {"--utf8=437", "/td", "CYRILLIC.TXT", "MARKER.TXT"}, dir.path()};
  run.environment = {"LC_ALL=C.UTF-8"};
  ProgramResult result = runProgram(run);
  EXPECT_EQ(result.status, 2);
  const std::string refused = "Wait...\nError - Incorrect input file!\n";
  EXPECT_EQ(result.errors,
            Banner + "CYRILLIC.TXT\n" + refused +
                "CYRILLIC.TXT:2:1: character U+0416 (Ж) is not in code page 437\n\n" +
                "MARKER.TXT\n" + refused +
                "MARKER.TXT:2:2: character U+207F (ⁿ) cannot be stored\n\n");
  EXPECT_EQ(dir.entries().size(), 3u);
}

// On a UTF-8 terminal the Russian rows and every glyph read right.
TEST(ProgramUtf8Test, RussianRefusalsOnAUtf8Terminal) {
  ScratchDirectory dir;
  dir.write("A.TXT", "Имя |\r\nИв№\r\n");
  dir.write("B.TXT", "Имя |\r\ncafé\r\n");
  ProgramRun run{Kolvarin, {"/td", "--utf8", "A.TXT", "B.TXT"}, dir.path()};
  run.terminal = true;
  run.environment = {"LC_ALL=C.UTF-8"};
  ProgramResult result = runProgram(run);
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.terminal.find("A.TXT:2:3: символ U+2116 (№) нельзя сохранить"),
            std::string::npos)
      << result.terminal;
  EXPECT_NE(result.terminal.find("B.TXT:2:4: символа U+00E9 (é) нет в кодовой странице 866"),
            std::string::npos)
      << result.terminal;
}

TEST(ProgramUtf8Test, AnUnknownCodePageIsAnInvalidKey) {
  ProgramResult result = runProgram({Tessmore, {"--utf8=1251", "/td", "T.TXT"}});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.errors,
            Banner + "Error - Incorrect key!\n" +
                "\"--utf8=1251\" is not an option; tessmore -h lists the options\n\n");
}

// The shipped table through pipelines of the program: UTF-8 text in the middle, and the
// database at the end what code page text in the middle gives.
TEST(ProgramUtf8Test, PipelinesRoundTripTheRussianTable) {
  ScratchDirectory dir;
  dir.write("RUSSIAN.TXT", readFile(Examples + "/RUSSIAN.TXT"));
  const std::string script =
      "K=" + Kolvarin +
      "\n"
      "$K /td - < RUSSIAN.TXT 2>/dev/null > R.dbf || exit 1\n"
      "$K /dt --utf8 - < R.dbf 2>/dev/null | tee UTF8.txt | $K --utf8 /td - 2>/dev/null > "
      "VIA_UTF8.dbf &\n"
      "$K /dt - < R.dbf 2>/dev/null | $K /td - 2>/dev/null > VIA_866.dbf &\n"
      "wait\n";
  ProgramResult result = runProgram({"/bin/sh", {"-c", script}, dir.path()});
  ASSERT_EQ(result.status, 0) << result.errors;
  const std::optional<std::string> utf8 = dir.read("UTF8.txt");
  ASSERT_TRUE(utf8.has_value());
  EXPECT_EQ(utf8->rfind("Фамилия   |Город     |Возраст|\r\n\r\nИванов", 0), 0u);
  EXPECT_NE(utf8->find("Петрова    Тверь      29"), std::string::npos);
  EXPECT_FALSE(dir.read("VIA_UTF8.dbf")->empty());
  EXPECT_EQ(dir.read("VIA_UTF8.dbf"), dir.read("VIA_866.dbf"));
}

}  // namespace
}  // namespace tc::testing
