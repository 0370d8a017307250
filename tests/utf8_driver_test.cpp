// The --utf8 flag through the driver, against the in-memory platform: where the flag may
// stand, what lands on the disk and on standard output, and how each refusal of a UTF-8 text
// is told.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/table_converter.h"
#include "driver/wait_line.h"
#include "platform/fake_platform.h"

namespace tc {
namespace {

// Expected rows come from the same catalog that run() passes to the converter, so a reworded row
// breaks no test here. The detail lines of the refusals are spelled out in full instead.
const MessageCatalog& english = englishCatalog();

std::string row(Row r) {
  return std::string(english[r]) + "\n";
}
// Built at start-up from `english`, so it must stay below it: variables of one file are
// initialised in the order of their definition.
const std::string Banner = "\n" + row(Row::Title) + row(Row::Notice) + "\n";

// Fields 'Имя' (5) and 'Город' (6), one record 'Пётр', '╔═╗'.
const std::string Database(
    "DBF\x05\x03\x88\xAC\xEF\xFE\x06\x05\x83\xAE\xE0\xAE\xA4\xFD"
    "\xFA\xFC\x8F\xF1\xE2\xE0 \xFC\xC9\xCD\xBB   \xFC\xFB\xFF\xFF\xFF",
    36);
// Names are padded to the field width before the bar, 'Имя' with two spaces to 5. In the record
// 'Пётр' takes 6 places, the 5 of its field and one under the bar.
const std::string Text866 =
    "\x88\xAC\xEF  |\x83\xAE\xE0\xAE\xA4 |\r\n\r\n\x8F\xF1\xE2\xE0  \xC9\xCD\xBB      ";
// The same characters as Text866 one for one: the padding counts characters, although the letters
// take two bytes here and the box drawing three.
const std::string Utf8Text = "Имя  |Город |\r\n\r\nПётр  ╔═╗      ";
// The same bytes read in code page 437.
const std::string Utf8Text437 = "ê¼∩  |â«α«ñ |\r\n\r\nÅ±Γα  ╔═╗      ";

// Files that a run leaves on the platform are there for the next run on it, which the tests with
// several runs rely on.
int run(FakePlatform& platform, const std::vector<std::string>& arguments) {
  return runTableConverter(arguments, platform, english);
}

TEST(Utf8DriverTest, TheFlagStandsAnywhereBeforeTheNames) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    // Empty where T.txt must not exist after the run, which is different from an empty file.
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {{"--utf8", "/dt", "T.DBF"}, 0, Utf8Text},
      {{"/dt", "--utf8", "T.DBF"}, 0, Utf8Text},
      {{"/DT", "--utf8=866", "T.DBF"}, 0, Utf8Text},
      {{"--utf8=437", "/dt", "T.DBF"}, 0, Utf8Text437},
      {{"--utf8=437", "/dt", "--utf8", "T.DBF"}, 0, Utf8Text},  // the last one counts
      {{"--utf8=cp437", "/dt", "T.DBF"}, 0, Utf8Text437},       // the names of a page
      {{"--utf8=IBM437", "/dt", "T.DBF"}, 0, Utf8Text437},
      {{"--utf8=Cp866", "/dt", "T.DBF"}, 0, Utf8Text},
      {{"--utf8=cp 866", "/dt", "T.DBF"}, 1, std::nullopt},
      {{"--utf8=866x", "/dt", "T.DBF"}, 1, std::nullopt},
      {{"--utf8=ibm", "/dt", "T.DBF"}, 1, std::nullopt},
      {{"--utf8=windows-1251", "/dt", "T.DBF"}, 1, std::nullopt},
      {{"/dt", "T.DBF"}, 0, Text866},
      {{"/dt", "T.DBF", "--utf8"}, 2, Text866},  // a name: error: no such file
      {{"--utf8=1251", "/dt", "T.DBF"}, 1, std::nullopt},
      {{"/dt", "--utf8=", "T.DBF"}, 1, std::nullopt},
      {{"--utf8"}, 1, std::nullopt},
      {{"--utf8x", "T.DBF"}, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    std::string arguments;
    for (const std::string& argument : c.arguments) arguments += argument + " ";
    SCOPED_TRACE(arguments);
    // A new platform for each case, so that a T.txt written by an earlier one cannot stand in for
    // a missing output.
    FakePlatform platform;
    platform.addFile("T.DBF", Database);
    EXPECT_EQ(run(platform, c.arguments), c.status);
    EXPECT_EQ(platform.file("T.txt"), c.text);
    if (c.status == 1) {
      // Searching backwards from position 0 can match at the start alone, so this checks how the
      // console begins and leaves open what follows the row.
      EXPECT_EQ(platform.console().rfind(Banner + row(Row::InvalidOption), 0), 0u);
    }
  }

  FakePlatform platform;
  // Help needs no file name after the flag, whereas the flag by itself is refused with status 1 in
  // the cases above.
  EXPECT_EQ(run(platform, {"--utf8", "/?"}), 0);
  EXPECT_NE(platform.console().find(row(Row::OptionsHeading)), std::string::npos);
}

TEST(Utf8DriverTest, BothDirectionsAndThePatternOnes) {
  // The three runs share one platform because they build on each other: the T.pbf that the second
  // writes is the input of the third.
  FakePlatform platform;
  platform.addFile("T.TXT", Utf8Text);
  EXPECT_EQ(run(platform, {"/td", "--utf8", "T.TXT"}), 0);
  EXPECT_EQ(platform.file("T.dbf"), Database);
  EXPECT_EQ(run(platform, {"/tp", "--utf8", "T.TXT"}), 0);
  // The pattern file holds the field descriptions without records: after the three signature
  // bytes, 6 bytes for 'Имя' and 8 for 'Город' make the 14 taken here, up to and including the
  // \xFD.
  EXPECT_EQ(platform.file("T.pbf"), std::string("PBF") + Database.substr(3, 14));
  EXPECT_EQ(run(platform, {"/pt", "--utf8", "T.pbf"}), 0);
  EXPECT_EQ(platform.file("T.txt"), "Имя  |Город |\r\n\r\n");
}

TEST(Utf8DriverTest, PipelinesCarryUtf8) {
  FakePlatform toText;
  toText.setStandardInput(Database);
  EXPECT_EQ(run(toText, {"--utf8", "/dt", "-"}), 0);
  EXPECT_EQ(toText.standardOutput(), Utf8Text);

  FakePlatform toDatabase;
  // A byte order mark in front of the text must leave no trace: the database is compared whole, so
  // a mark taken as part of the first name would show.
  toDatabase.setStandardInput("\xEF\xBB\xBF" + Utf8Text);
  EXPECT_EQ(run(toDatabase, {"/td", "--utf8", "-"}), 0);
  EXPECT_EQ(toDatabase.standardOutput(), Database);
  // Comparing the whole console shows that the converted bytes went to standard output and the
  // notes did not mix with them.
  EXPECT_EQ(toDatabase.console(), Banner + row(Row::WaitNote) + row(Row::DoneNote));

  // A fault before the minimum size is the fault, not a short input.
  FakePlatform shortFault;
  shortFault.setStandardInput("Им\xFF");
  EXPECT_EQ(run(shortFault, {"/td", "--utf8", "-"}), 2);
  // The two letters before the fault take four bytes, yet the column is 3: columns count
  // characters. The name given as - stands where a file name would.
  EXPECT_EQ(shortFault.console(), Banner + row(Row::WaitNote) + row(Row::InvalidInput) +
                                      "-:1:3: error: invalid UTF-8 (0xFF)\n\n");
  EXPECT_EQ(shortFault.standardOutput(), "");
}

// Each refusal: status 2, the detail, no output and an older one kept.
TEST(Utf8DriverTest, RefusalsTellTheCharacterAndLeaveNoOutput) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> flags;
    std::string detail;  // as catalog text, the glyph of a character outside 866 as it is
  };
  // Two kinds of refusal differ here. A character is "not in code page" when the page has no byte
  // for it; it "cannot be stored" when its byte, such as \xFC for №, is one the database uses as a
  // marker. For invalid UTF-8 the detail lists the bytes of the broken sequence and not the one
  // that breaks it: \xC3 followed by ( is told as 0xC3.
  const Case cases[] = {
      {"invalid UTF-8 in a record that would convert",
       "Имя|\r\nАБ\xD0\r\n",
       {"--utf8"},
       "T.TXT:2:3: error: invalid UTF-8 (0xD0)"},
      {"invalid UTF-8 in the header",
       "Им\xE2\x94|\r\n",
       {"--utf8"},
       "T.TXT:1:3: error: invalid UTF-8 (0xE2 0x94)"},
      {"a character 866 lacks",
       "Имя|\r\n\r\ncafé\r\n",
       {"--utf8"},
       "T.TXT:3:4: error: character U+00E9 (é) is not in code page 866"},
      {"a character 437 lacks",
       "Name|\r\nЖ\r\n",
       {"--utf8=437"},
       "T.TXT:2:1: error: character U+0416 (\x86) is not in code page 437"},
      {"an invisible one",
       "Имя\u200B|\r\n",
       {"--utf8"},
       "T.TXT:1:4: error: character U+200B is not in code page 866"},
      {"a marker of 866",
       "Имя |\r\nИв№\r\n",
       {"--utf8"},
       "T.TXT:2:3: error: character U+2116 (\xFC) cannot be stored"},
      {"the no-break space",
       "Имя |\r\nИв\u00A0\r\n",
       {"--utf8"},
       "T.TXT:2:3: error: character U+00A0 (no-break space) cannot be stored"},
      {"a marker of 437",
       "Name |\r\nx\u207F\r\n",
       {"--utf8=437"},
       "T.TXT:2:2: error: character U+207F (ⁿ) cannot be stored"},
      {"the conversion's refusal before a fault",
       "Имя |\r\n■\r\n\xFF",
       {"--utf8"},
       "T.TXT:2:1: error: character U+25A0 (\xFE) cannot be stored"},
      {"a header cut short by the fault",
       "Имя |Город\xC3(|\r\n",
       {"--utf8"},
       "T.TXT:1:11: error: invalid UTF-8 (0xC3)"},
      {"a header cut short without a fault",
       "Имя |Город",
       {"--utf8"},
       "T.TXT:1:11: error: the header line does not end with |"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform;
    platform.addFile("T.TXT", c.text);
    // An older output under the name the conversion would write, to show that a refusal does not
    // replace it.
    platform.addFile("T.dbf", "old");
    std::vector<std::string> arguments = {"/td"};
    // The flags go in before the name, since after it they would be taken for names themselves.
    arguments.insert(arguments.end(), c.flags.begin(), c.flags.end());
    arguments.push_back("T.TXT");
    EXPECT_EQ(run(platform, arguments), 2);
    EXPECT_EQ(platform.console(),
              Banner + row(Row::WaitNote) + row(Row::InvalidInput) + c.detail + "\n\n");
    EXPECT_EQ(platform.file("T.dbf"), "old");
    // An untouched T.dbf would not reveal a temporary file left behind, so that is checked
    // separately.
    EXPECT_EQ(platform.liveTemporaries(), 0);
  }
}

// Code page 866 glyphs are catalog text, shown right on any console; others are the text's
// own UTF-8, written as it is.
TEST(Utf8DriverTest, GlyphsOutsideCodePage866AreNativeText) {
  FakePlatform platform;
  platform.addFile("A.TXT", "Name |\r\nx\u207F\r\n");
  // Code page 437 has both ⁿ and √, at marker bytes, so both files are refused. Only √ is in 866
  // as well, which makes its glyph catalog text.
  platform.addFile("B.TXT", "Name |\r\nx√\r\n");
  EXPECT_EQ(run(platform, {"/td", "--utf8=437", "A.TXT", "B.TXT"}), 2);
  std::string native;
  std::string catalog;
  // Splitting the writes by kind keeps their order within each kind, so the native string below
  // shows ⁿ directly after the second A.TXT, and nothing of the kind for √.
  for (const FakePlatform::ConsoleWrite& write : platform.consoleWrites())
    (write.kind == TextKind::Native ? native : catalog) += write.bytes;
  EXPECT_EQ(native, "A.TXTA.TXTⁿB.TXTB.TXT");
  EXPECT_NE(catalog.find("U+221A (\xFB)"), std::string::npos);
}

// The share shown follows the bytes of the file, not the fewer bytes decoded from them.
TEST(Utf8DriverTest, ProgressCountsTheFileBytes) {
  std::string large = "Имя       |Возраст|\r\n";
  // Room for the whole text at once, so that growing it to 65 MiB does not copy it again and
  // again.
  large.reserve(70u << 20);
  while (large.size() < (65u << 20)) large += "Иванов     двенадцать\r\n";
  FakePlatform platform;
  platform.setConsoleIsTerminal(true);
  // The clock moves by whole progress intervals, so the redraws do not hinge on the speed of the
  // machine.
  platform.setClockStep(ProgressInterval);
  platform.addFile("T.TXT", large);
  EXPECT_EQ(run(platform, {"/td", "--utf8", "T.TXT"}), 0);
  const std::string console = platform.console();
  const std::string redraw = std::string("\r").append(english[Row::WaitNote]) + " ";
  const std::size_t last = console.rfind(redraw + "100%");
  ASSERT_NE(last, std::string::npos);
  // Starting one place before the last redraw keeps the search from finding that same one again.
  const std::size_t before = console.rfind(redraw, last - 1);
  ASSERT_NE(before, std::string::npos);
  // A record line is 39 bytes in the file but 23 once decoded. Counting decoded bytes would bring
  // the share to about 59% before the jump to 100%, well below the 90 asked for. The number ends
  // at the % sign, where stoi stops.
  EXPECT_GE(std::stoi(console.substr(before + redraw.size())), 90);
}

}  // namespace
}  // namespace tc
