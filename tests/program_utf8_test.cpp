// The real programs with --utf8: each refusal of a UTF-8 text as the console shows it, the
// flag in pipelines of the programs, and a round trip of the shipped Russian table.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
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
      {"BROKEN.TXT", "Имя |\r\nИв\xD0\r\n", "2:3: error: invalid UTF-8 (0xD0)"},
      {"CUT.TXT", "Имя |Город\xE2\x95", "1:11: error: invalid UTF-8 (0xE2 0x95)"},
      {"LATIN.TXT", "Имя |\r\ncafé\r\n",
       "2:4: error: character U+00E9 (é) is not in code page 866"},
      {"EMOJI.TXT", "Имя😀|\r\n", "1:4: error: character U+1F600 (😀) is not in code page 866"},
      {"NUMBER.TXT", "Имя |\r\nИв№\r\n", "2:3: error: character U+2116 (№) cannot be stored"},
      {"SPACE.TXT", "Им\u00A0|\r\n",
       "1:3: error: character U+00A0 (no-break space) cannot be stored"},
      {"LATE.TXT", "\xEF\xBB\xBFИмя |\r\nИв\xEF\xBB\xBF\r\n",
       "2:3: error: character U+FEFF is not in code page 866"},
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

// In each code page: a character it lacks, and one of its marker bytes' characters, which in
// some pages are letters; and, from a database, a byte that has no character in its page.
TEST(ProgramUtf8Test, EachCodePageRefusesWhatItCannotHold) {
  struct Case {
    std::vector<std::string> options;
    std::string file;
    std::string content;
    std::string detail;
  };
  const std::string Hole857(
      "DBF\x04\x04Name\xFD\xFA\xFC"
      "Ab\xD5 \xFC\xFB",
      17);
  const std::string Hole869("DBF\x04\x04Name\xFD\xFA\xFCX \xFC\xFA\xFC\x80\xFC\xFB", 20);
  const std::vector<Case> cases = {
      {{"--utf8=437", "/td"},
       "A.TXT",
       "Name |\r\nЖ\r\n",
       "A.TXT:2:1: error: character U+0416 (Ж) is not in code page 437"},
      {{"--utf8=437", "/td"},
       "A.TXT",
       "Name |\r\nx\u207F\r\n",
       "A.TXT:2:2: error: character U+207F (ⁿ) cannot be stored"},
      {{"--utf8=850", "/td"},
       "A.TXT",
       "Name |\r\nЖ\r\n",
       "A.TXT:2:1: error: character U+0416 (Ж) is not in code page 850"},
      {{"--utf8=cp852", "/tp"},
       "A.TXT",
       "Petř |\r\n",
       "A.TXT:1:4: error: character U+0159 (ř) cannot be stored"},
      {{"--utf8=IBM855", "/td"},
       "A.TXT",
       "Име  |\r\nЩука\r\n",
       "A.TXT:2:1: error: character U+0429 (Щ) cannot be stored"},
      {{"--utf8=862", "/td"},
       "A.TXT",
       "שם  |\r\ncafé\r\n",
       "A.TXT:2:4: error: character U+00E9 (é) is not in code page 862"},
      {{"--utf8=869", "/td"},
       "A.TXT",
       "Όνομα|\r\nώρα\r\n",
       "A.TXT:2:1: error: character U+03CE (ώ) cannot be stored"},
      {{"--utf8=1125", "/td"},
       "A.TXT",
       "Ім'я |\r\ncafé\r\n",
       "A.TXT:2:4: error: character U+00E9 (é) is not in code page 1125"},
      {{"--utf8=857", "/dt"},
       "A.DBF",
       Hole857,
       "A.txt:3:3: error: byte 0xD5 of the table has no character in code page 857; the text is "
       "not written"},
      {{"--utf8=869", "/dt"},
       "A.DBF",
       Hole869,
       "A.txt:4:1: error: byte 0x80 of the table has no character in code page 869; the text is "
       "not written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options[0] + " " + c.detail);
    ScratchDirectory dir;
    dir.write(c.file, c.content);
    std::vector<std::string> arguments = c.options;
    arguments.push_back(c.file);
    ProgramRun run{Tessmore, arguments, dir.path()};
    run.environment = {"LC_ALL=C.UTF-8"};
    ProgramResult result = runProgram(run);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.errors,
              Banner + "Wait...\nError - Incorrect input file!\n" + c.detail + "\n\n");
    EXPECT_EQ(dir.entries().size(), 1u);  // no output, no temporary file
  }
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
  EXPECT_NE(result.terminal.find("A.TXT:2:3: ошибка: символ U+2116 (№) нельзя сохранить"),
            std::string::npos)
      << result.terminal;
  EXPECT_NE(
      result.terminal.find("B.TXT:2:4: ошибка: символа U+00E9 (é) нет в кодовой странице 866"),
      std::string::npos)
      << result.terminal;
}

TEST(ProgramUtf8Test, AnUnknownCodePageIsRefusedWithTheKnownOnes) {
  for (const char* argument : {"--utf8=1251", "--utf8=cp", "--utf8=0866", "--utf8="}) {
    ProgramResult result = runProgram({Tessmore, {argument, "/td", "T.TXT"}});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors, Banner + "Error - Incorrect key!\n\"" + argument +
                                 "\" names no code page this program knows: 437, 737, 775, 850, "
                                 "852, 855, 857, 860, 861, 862, 863, 865, 866, 869, 1125 "
                                 "(tessmore --utf8=list)\n\n");
  }
}

// One line for each code page: its number, its region and what its tables cannot hold.
TEST(ProgramUtf8Test, TheListOfCodePages) {
  ProgramRun run{Tessmore, {"--utf8=list"}};
  run.environment = {"LC_ALL=C.UTF-8"};
  ProgramResult result = runProgram(run);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 15);
  for (const char* line : {
           "  437   English                             · √ ⁿ ² ■ no-break space\n",
           "  852   Central European                    ˙ ű Ř ř ■ no-break space\n",
           "  855   Serbian, Macedonian, Bulgarian      Щ ч Ч § ■ no-break space\n",
           "  862   Hebrew                              · √ ⁿ ² ■ no-break space\n",
           "  1125  Ukrainian                           · √ № ¤ ■ no-break space\n",
       })
    EXPECT_NE(result.output.find(line), std::string::npos) << line;
  ProgramResult help = runProgram({Tessmore, {"-h"}});
  EXPECT_NE(help.output.find("\n  869   Greek (IBM)   "), std::string::npos) << help.output;
}

// The README and both manual pages name the region of each code page in the words of the
// list the program writes.
TEST(ProgramUtf8Test, TheDocumentsWordTheCodePagesAsTheListDoes) {
  const std::string sources = Examples + "/..";
  const std::string readme = readFile(sources + "/README.md");
  struct Document {
    std::string program;
    std::string page;
  };
  for (const Document& document : {Document{Tessmore, readFile(sources + "/man/tessmore.1")},
                                   Document{Kolvarin, readFile(sources + "/man/kolvarin.ru.1")}}) {
    ProgramRun run{document.program, {"--utf8=list"}};
    run.environment = {"LC_ALL=C.UTF-8"};
    std::istringstream list(runProgram(run).output);
    int pages = 0;
    for (std::string line; std::getline(list, line); ++pages) {
      // "  855   Serbian, Macedonian, Bulgarian      Щ ч Ч § ■ no-break space"
      const std::size_t number = line.find_first_not_of(' ');
      const std::size_t region = line.find_first_not_of(' ', line.find(' ', number));
      const std::string code = line.substr(number, line.find(' ', number) - number);
      const std::string words = line.substr(region, line.find("  ", region) - region);
      SCOPED_TRACE(code + " " + words);
      EXPECT_NE(document.page.find(".B " + code + "\n" + words + ": "), std::string::npos);
      if (document.program == Tessmore) {
        EXPECT_NE(readme.find("| " + code + " | " + words + " |"), std::string::npos);
      }
    }
    EXPECT_EQ(pages, 15);
  }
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
