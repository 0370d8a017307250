// What the conversions warn of while converting anyway: bytes a text loses, control bytes that
// cut its lines, a byte order mark, UTF-8 where a code page is expected, and a database cut
// short. The output is the same with and without the warnings asked for, however the input
// arrives.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "convert/conversions.h"
#include "tests/conversion_helpers.h"

namespace tc {
namespace {

using enum ContentNotice;

// Output and warnings of one run, kept together so that a test can hold the bytes against a run
// that asked for no warnings.
struct Warned {
  std::string bytes;
  ContentWarnings warnings;
};

// Runs one conversion with a warning collector attached. The collector is passed by pointer and
// filled during the call, so it can be read only afterwards.
Warned convertWarned(testing::Direction direction, const std::string& input, TableKind kind,
                     std::size_t pieceSize) {
  Warned warned;
  testing::Converted converted =
      testing::convert(direction, input, kind, pieceSize, &warned.warnings);
  // An empty result is demanded here for every caller: input that earns warnings must still
  // convert, so a notice that turned into a failure shows up at once.
  EXPECT_FALSE(converted.result.has_value());
  warned.bytes = converted.bytes;
  return warned;
}

// A line of 0 means that the notice has no place to check; the comparison then looks at the notice
// alone. Lines and columns count from 1, so 0 cannot be mistaken for a real place.
struct Expected {
  ContentNotice notice;
  std::uint64_t line = 0;
  std::uint64_t column = 0;
  std::uint8_t byte = 0;
};

// One input and the warnings it must give, in the order they are told. An empty list is a claim
// too: the input must convert silently.
struct Case {
  const char* name;
  testing::Direction direction;
  TableKind kind;
  std::string input;
  std::vector<Expected> warnings;
};

const auto ToBinary = testing::Direction::TextToBinary;
const auto ToText = testing::Direction::BinaryToText;
const auto Database = TableKind::Database;

// The cases cut this by byte count, so a change in its layout moves their meaning. The first 12
// bytes end just before "Age", 16 end behind 0xFD with no record begun, 30 end behind the 0xFA of
// the second record, and 31 end where the value "Petr " starts, which one case replaces.
const std::string ExampleDatabase(
    "DBF\x05\x04Name\xFE\x03\x03"
    "Age\xFD"
    "\xFA\xFCIvan \xFC"
    "12 \xFC\xFC"
    "\xFA\xFCPetr \xFC"
    "7  \xFC\xFB\xFF\xFF\xFF",
    45);

TEST(WarningsTest, EachKindWithItsPlace) {
  // In a text headed "Name |Age|", columns 1 to 5 are the first field, 6 its separator, 7 to 9 the
  // second field and 10 the last separator. "Alexandra 40" therefore loses the 'n' at 6 and the
  // '4' at 11. The '0' at 12 has no entry of its own: text past the last field is told once for
  // the line, at its first byte.
  const std::vector<Case> cases = {
      {"a value over its column",
       ToBinary,
       Database,
       "Name |Age|\n\nAlexandra 40\n",
       {{SeparatorDropped, 3, 6, 'n'}, {TextPastLastField, 3, 11, '4'}}},
      {"spaces are dropped silently", ToBinary, Database, "Name |Age|\r\nIvan  12    \r\n", {}},
      {"a tab that cuts a line",
       ToBinary,
       Database,
       "Name |Age|\r\nIvan\t12 x\r\n",
       {{ControlInLine, 2, 5, '\t'}}},
      {"a tab before the line's first column",
       ToBinary,
       Database,
       "Name |Age|\r\n\tIvan\r\n",
       {{ControlInLine, 2, 1, '\t'}}},
      {"a tab in a separator place",
       ToBinary,
       Database,
       "Name |Age|\r\nIvan \t12\r\n",
       {{SeparatorDropped, 2, 6, '\t'}}},
      {"a tab with nothing behind it",
       ToBinary,
       Database,
       "Name |Age|\r\nIvan  12\t\r\nPetr\r\n",
       {}},
      {"an end-of-file byte at the end", ToBinary, Database, "Name |Age|\r\nIvan  12\r\n\x1A", {}},
      {"a byte order mark",
       ToBinary,
       Database,
       "\xEF\xBB\xBFName |Age|\r\nIvan\r\n",
       {{ByteOrderMark, 1, 1, 0xEF}}},
      {"UTF-8 letters",
       ToBinary,
       Database,
       "\xD0\x98\xD0\xBC\xD1\x8F  |Age|\r\n\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD 12\r\n",
       {{LooksLikeUtf8}}},
      {"code page 866 letters",
       ToBinary,
       Database,
       "\x88\xAC\xEF  |Age|\r\n\x88\xA2\xA0\xAD  12\r\n\xE0\xA0\xA0 7\r\n",
       {}},
      {"a database cut inside a record",
       ToText,
       Database,
       ExampleDatabase.substr(0, 30),
       {{DataCutShort}}},
      {"a database cut inside its header",
       ToText,
       Database,
       ExampleDatabase.substr(0, 12),
       {{HeaderCutShort}}},
      {"a database without records", ToText, Database, ExampleDatabase.substr(0, 16), {}},
      {"a whole database", ToText, Database, ExampleDatabase, {}},
      // The text shows such a byte where it stands, and would read it back otherwise: the
      // first is told, at its place in the text.
      {"a tab in a value, and an LF behind it",
       ToText,
       Database,
       ExampleDatabase.substr(0, 31) + "P\te\nt\xFC"
                                       "7  \xFC\xFB\xFF\xFF\xFF",
       {{TextCannotHoldByte, 4, 2, '\t'}}},
      {"a bar in a name",
       ToText,
       Database,
       "DBF\x05\x04Name\xFE\x03\x03"
       "A|e\xFD\xFB",
       {{TextCannotHoldByte, 1, 8, '|'}}},
      {"a control byte in a name",
       ToText,
       Database,
       "DBF\x05\x04N\x01me\xFD\xFB",
       {{TextCannotHoldByte, 1, 2, 0x01}}},
      {"a pattern file read as a database",
       ToText,
       Database,
       "PBF" + ExampleDatabase.substr(3, 13),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same input without a collector gives the bytes that the warned runs must match.
    const std::string silent = testing::convert(c.direction, c.input, c.kind).bytes;
    for (std::size_t pieceSize : {0, 1, 3}) {
      SCOPED_TRACE("piece size " + std::to_string(pieceSize));
      Warned warned = convertWarned(c.direction, c.input, c.kind, pieceSize);
      EXPECT_EQ(warned.bytes, silent);
      // This has to stop the test rather than go on, because the loop below indexes the kept
      // warnings by the expected count.
      ASSERT_EQ(warned.warnings.count(), c.warnings.size());
      for (std::size_t i = 0; i < c.warnings.size(); ++i) {
        const ContentWarning& got = warned.warnings.kept()[i];
        EXPECT_EQ(got.notice, c.warnings[i].notice);
        // Notices about the input as a whole, such as LooksLikeUtf8 or DataCutShort, are listed
        // without a place, so their line, column and byte stay unchecked.
        if (c.warnings[i].line == 0) continue;
        EXPECT_EQ(got.line, c.warnings[i].line);
        EXPECT_EQ(got.column, c.warnings[i].column);
        EXPECT_EQ(got.byte, c.warnings[i].byte);
      }
    }
  }
}

// Among many lines that the fast path takes, the few that lose bytes are still told.
TEST(WarningsTest, LinesAmongManyOthersAreToldToo) {
  std::string text = "Name |Age|\r\n\r\n";
  for (int line = 3; line <= 2000; ++line) {
    if (line == 700) {
      text += "Ivan X12 \r\n";
    } else if (line == 900) {
      text += "Ivan\t12 \r\n";
    } else if (line == 1500) {
      text += "Ivan  12  lost\n";
    } else if (line == 1700) {
      // "Ivan  12 " takes 9 bytes and the spaces 25 more, which puts the 'z' at column 35.
      text += "Ivan  12 " + std::string(25, ' ') + "z\r\n";  // far behind the last column
    } else {
      // Both plain forms must stay silent: one has spaces past the last field, the other ends
      // before its row is full.
      text += line % 3 == 0 ? "Ivan  12    \r\n" : "Petr  7\r\n";
    }
  }
  const std::vector<Expected> expected = {{SeparatorDropped, 700, 6, 'X'},
                                          {ControlInLine, 900, 5, '\t'},
                                          {TextPastLastField, 1500, 11, 'l'},
                                          {TextPastLastField, 1700, 35, 'z'}};
  const std::string silent = testing::textToBinary(text, Database).bytes;
  // Guards the test's own premise. Of the 1998 lines behind the blank one only four are odd, so a
  // count of 1900 or less would mean that plain lines had left the fast path and the test no
  // longer covers it.
  EXPECT_GT(testing::textToBinary(text, Database).stats.fastPathRecords, 1900u);
  // Three plain lines take 14 + 9 + 9 = 32 bytes, and 777 is no multiple of that, so the piece
  // ends shift through the lines instead of falling on the same spot.
  for (std::size_t pieceSize : {0, 777}) {
    Warned warned = convertWarned(ToBinary, text, Database, pieceSize);
    EXPECT_EQ(warned.bytes, silent);
    ASSERT_EQ(warned.warnings.count(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(warned.warnings.kept()[i].notice, expected[i].notice);
      EXPECT_EQ(warned.warnings.kept()[i].line, expected[i].line);
      EXPECT_EQ(warned.warnings.kept()[i].column, expected[i].column);
      EXPECT_EQ(warned.warnings.kept()[i].byte, expected[i].byte);
    }
  }
}

TEST(WarningsTest, KeepsTheFirstTenAndCountsTheRest) {
  std::string text = "Name |Age|\r\n";
  // The byte lost is the '1', not the 'X': 'X' is at column 5, still in the first field, while '1'
  // stands in the separator's place at 6. That makes one warning a line.
  for (int line = 0; line < 25; ++line) text += "IvanX12\r\n";
  Warned warned = convertWarned(ToBinary, text, Database, 0);
  EXPECT_EQ(warned.warnings.count(), 25u);
  ASSERT_EQ(warned.warnings.kept().size(), ContentWarnings::Kept);
  EXPECT_EQ(warned.warnings.kept().back().line, 11u);
}

// Whatever a text held, the text written from its database reads back without a warning.
TEST(WarningsTest, TextWrittenFromADatabaseNeverWarns) {
  // A fixed seed repeats the same tables from run to run, so a failure can be reproduced.
  std::mt19937 random(7);
  auto number = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
  // Holds control bytes and high bytes but no bar, CR or LF, so the line structure comes from the
  // loops below alone.
  const std::string Bytes = "Ivan Petr 0123456789 x\t\x1A\x80\xA0\xE0\xF9";
  for (int table = 0; table < 60; ++table) {
    SCOPED_TRACE("table " + std::to_string(table));
    std::string text;
    const int fields = number(1, 6);
    int row = 0;
    for (int field = 0; field < fields; ++field) {
      // A width of 0 is allowed and gives a field with nothing before its bar. The row length
      // counts the bar as well, hence the + 1.
      const int width = number(0, 12);
      text += std::string(static_cast<std::size_t>(width), 'F') + "|";
      row += width + 1;
    }
    text += "\r\n";
    for (int line = number(0, 30); line > 0; --line) {
      // Lines run from empty to five bytes past the row, so values are missing, cut and lost
      // behind the last field.
      for (int at = number(0, row + 5); at > 0; --at)
        text += Bytes[static_cast<std::size_t>(number(0, static_cast<int>(Bytes.size()) - 1))];
      text += number(0, 3) == 0 ? "\n" : "\r\n";
    }
    // The first conversion may drop bytes, and its warnings are not looked at. Only the text
    // written back from the database is held to silence.
    const std::string database = testing::textToBinary(text, Database).bytes;
    const std::string written = testing::binaryToText(database, Database).bytes;
    for (std::size_t pieceSize : {0, 1}) {
      Warned warned = convertWarned(ToBinary, written, Database, pieceSize);
      EXPECT_TRUE(warned.warnings.empty()) << written;
    }
  }
}

}  // namespace
}  // namespace tc
