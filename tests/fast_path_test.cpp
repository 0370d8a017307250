// Records taken whole by the fast paths give the same bytes as the byte-by-byte steps. Reads
// cut into pieces of a few bytes never hold a whole record, so they take the steps alone;
// whole reads take the fast paths wherever a record allows. Tables mix the common records
// with every kind of record that must fall back to the steps. Every vector width the
// processor has is tried.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/conversion_helpers.h"

namespace tc {
namespace {

using testing::binaryToText;
using testing::textToBinary;

class Mixer {
 public:
  explicit Mixer(std::uint32_t seed) : random_(seed) {}

  int number(int low, int high) { return std::uniform_int_distribution(low, high)(random_); }
  bool chance(int oneIn) { return number(1, oneIn) == 1; }

  std::vector<int> widths() {
    std::vector<int> widths(static_cast<std::size_t>(number(1, 8)));
    for (int& width : widths) width = chance(6) ? 0 : chance(10) ? number(30, 248) : number(1, 12);
    return widths;
  }

  // Value bytes, Cyrillic ones among them; `markers` lets the three bytes that are text
  // in a database value (0xFD to 0xFF) in as well.
  std::string value(int length, bool markers) {
    static const std::string Plain = "Ivan Petr 0123456789 \x80\x8F\xA0\xAF\xE0\xEF\xF9";
    std::string bytes;
    for (int i = 0; i < length; ++i) {
      bytes += markers && chance(40)
                   ? static_cast<char>(number(0xFD, 0xFF))
                   : Plain[static_cast<std::size_t>(number(0, static_cast<int>(Plain.size()) - 1))];
    }
    return bytes;
  }

 private:
  std::mt19937 random_;
};

std::string databaseHeader(const std::vector<int>& widths) {
  std::string header = "DBF";
  for (std::size_t field = 0; field < widths.size(); ++field) {
    header += static_cast<char>(widths[field]);
    header += '\x01';
    header += 'F';
    header += field + 1 < widths.size() ? '\xFE' : '\xFD';
  }
  return header;
}

TEST(FastPathTest, DatabaseRecordsOfEveryShape) {
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Mixer mix(seed);
    std::vector<int> widths = mix.widths();
    std::string file = databaseHeader(widths);
    const int records = mix.number(200, 600);
    for (int record = 0; record < records; ++record) {
      file += '\xFA';
      const int shape = mix.number(0, 9);
      for (std::size_t field = 0; field < widths.size(); ++field) {
        const int width = widths[field];
        file += shape == 1 && field == 0 ? '\x20' : '\xFC';   // an odd byte before a value
        if (shape == 2 && field + 1 == widths.size()) break;  // a record cut by its mark
        std::string value = mix.value(shape == 3 ? mix.number(0, width) : width, shape == 4);
        // A mark inside a full value: a new record, a cut value or the end of the table.
        if (shape == 9 && width > 0 && field == 0) {
          value[static_cast<std::size_t>(mix.number(0, width - 1))] = mix.chance(20)  ? '\xFB'
                                                                      : mix.chance(2) ? '\xFA'
                                                                                      : '\xFC';
        }
        file += value;
      }
      file += shape == 5 ? "" : "\xFC";
      if (shape == 6 || mix.chance(3)) file += "\xFC";
      if (shape == 7) file += std::string(static_cast<std::size_t>(mix.number(2, 40)), '\xFC');
      if (shape == 8) file += "\xFD";
    }
    file += "\xFC\xFB\xFF\xFF\xFF";
    const std::string steps = binaryToText(file, TableKind::Database, 5).bytes;
    EXPECT_EQ(binaryToText(file, TableKind::Database).bytes, steps);
  }
}

TEST(FastPathTest, AnEndMarkBehindARecordEndsTheTable) {
  // Records as written, then one closed by an EndMark where the next RecordMark would stand,
  // then more records that must not be converted.
  const std::vector<int> widths = {3, 5};
  std::string file = databaseHeader(widths);
  std::string records;
  for (int record = 0; record < 40; ++record)
    records +=
        "\xFA\xFC"
        "abc\xFC"
        "defgh\xFC\xFC";
  file += records +
          "\xFA\xFC"
          "xyz\xFC"
          "uvwxy\xFC\xFC\xFB" +
          records + "\xFA";
  const std::string steps = binaryToText(file, TableKind::Database, 5).bytes;
  EXPECT_EQ(binaryToText(file, TableKind::Database).bytes, steps);
  EXPECT_EQ(steps.substr(steps.size() - 13), "xyz uvwxy    ");
}

TEST(FastPathTest, TextLinesOfEveryShape) {
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Mixer mix(seed);
    std::vector<int> widths = mix.widths();
    std::string text;
    for (int width : widths) text += std::string(static_cast<std::size_t>(width), 'N') + "|";
    text += "\r\n\r\n";
    const int lines = mix.number(200, 600);
    for (int line = 0; line < lines; ++line) {
      // Half the lines as written, the rest of every other kind.
      const int shape = mix.chance(2) ? 0 : mix.number(1, 15);
      for (std::size_t field = 0; field < widths.size(); ++field) {
        const int width = widths[field];
        if (shape == 1 && field + 1 == widths.size()) break;  // a short line
        std::string value = mix.value(width, false);
        // A control byte inside a value ends the line there.
        if (shape == 13 && width > 0 && field == 0) {
          value[static_cast<std::size_t>(mix.number(0, width - 1))] =
              static_cast<char>(mix.chance(2) ? 0x1F : mix.number(0x00, 0x1F));
        }
        text += value;
        const bool last = field + 1 == widths.size();
        if (shape == 2 && last) break;  // no last separator
        if (shape == 3 && field == 0) {
          text += mix.chance(2) ? '\xFC' : '\xFF';  // a marker in a separator place is dropped
        } else if (shape == 4 && (field == 0 || last)) {
          text += '\t';  // a tab there is dropped too
        } else if (shape == 5 && !last) {
          text += "\n";  // a line end there ends the line
        } else {
          text += ' ';
        }
      }
      if (shape == 6) text += "beyond the last column";
      if (shape == 7) text += '\xFE';  // dropped behind the last column
      if (shape == 11) text += "\t";   // a tab ends the line, the line end behind it counts
      text += shape == 8 ? "\n" : shape == 9 ? "\r" : "\r\n";
      if (shape == 10) text += "\r\n\r\n";
      if (shape == 12) text += "\x01\n\t";  // control bytes of any kind between lines
      if (shape == 14) {
        while (text.back() == ' ') text.pop_back();  // trailing spaces trimmed
      }
      if (shape == 15) text += "\r\n";  // a line end inside the next one's columns
    }
    const testing::Converted steps = textToBinary(text, TableKind::Database, 5);
    ASSERT_FALSE(steps.result.has_value());
    ASSERT_EQ(steps.stats.fastPathRecords, 0u);
    // Whole reads, and reads that end inside lines.
    for (std::size_t pieceSize : {0, 100, 777}) {
      SCOPED_TRACE("piece size " + std::to_string(pieceSize));
      const testing::Converted fast = textToBinary(text, TableKind::Database, pieceSize);
      EXPECT_EQ(fast.bytes, steps.bytes);
      // Lines that lose bytes other than spaces are the steps', which warn of them, and the
      // lines behind a miss wait a while: a tenth of the lines still take the fast path.
      const bool values = std::any_of(widths.begin(), widths.end(), [](int w) { return w > 0; });
      if (pieceSize == 0 && values) {
        EXPECT_GE(10 * fast.stats.fastPathRecords, static_cast<std::uint64_t>(lines));
      }
    }
  }
}

// The shapes of the tables people write and save, each a text of `lines` record lines.
struct TextShape {
  const char* name;
  std::vector<int> widths;
  bool trimmed = false;                          // trailing spaces removed, as editors save
  std::vector<std::string> lineEnds = {"\r\n"};  // one picked for each line
  int droppedColumns = 0;                        // up to this many last columns missing
  int emptyValues = 0;                           // in percent
  std::string behind = " ";  // behind the last separator, as the closing marks give it
  bool cyrillic = false;     // code page 866 letters
};

std::string textOf(const TextShape& shape, int lines) {
  Mixer mix(7);
  std::string text;
  for (int width : shape.widths) text += std::string(static_cast<std::size_t>(width), 'N') + "|";
  text += "\r\n\r\n";
  static const std::string Latin = "Ivan Petr Maria 0123456789";
  static const std::string Cyrillic = "\x88\xA2\xA0\xAD \x8F\xA5\xE2\xE0 \x8C\xA0\xE0\xA8\xEF";
  const std::string& letters = shape.cyrillic ? Cyrillic : Latin;
  for (int line = 0; line < lines; ++line) {
    const int columns = static_cast<int>(shape.widths.size()) - mix.number(0, shape.droppedColumns);
    for (int column = 0; column < columns; ++column) {
      const int width = shape.widths[static_cast<std::size_t>(column)];
      const int length = mix.number(1, 100) <= shape.emptyValues ? 0 : mix.number(0, width);
      std::string value;
      for (int i = 0; i < length; ++i)
        value +=
            letters[static_cast<std::size_t>(mix.number(0, static_cast<int>(letters.size()) - 1))];
      text += value + std::string(static_cast<std::size_t>(width - length), ' ') + " ";
    }
    if (columns == static_cast<int>(shape.widths.size())) text += shape.behind;
    if (shape.trimmed) {
      while (text.back() == ' ') text.pop_back();
    }
    if (text.back() == '\n') text += "0";  // a line of empty values has its first byte
    text += shape.lineEnds[static_cast<std::size_t>(
        mix.number(0, static_cast<int>(shape.lineEnds.size()) - 1))];
  }
  return text;
}

void PrintTo(const TextShape& shape, std::ostream* out) {
  *out << shape.name;
}

class TextShapeTest : public ::testing::TestWithParam<TextShape> {};

const std::vector<int> SomeColumns = {10, 20, 8, 30, 5, 12};

INSTANTIATE_TEST_SUITE_P(
    Shapes, TextShapeTest,
    ::testing::Values(
        TextShape{.name = "AsWritten", .widths = SomeColumns},
        TextShape{.name = "LineEndsTrimmed", .widths = SomeColumns, .trimmed = true},
        TextShape{.name = "LineFeeds", .widths = SomeColumns, .lineEnds = {"\n"}},
        TextShape{.name = "CarriageReturns", .widths = SomeColumns, .lineEnds = {"\r"}},
        TextShape{.name = "MixedLineEndsAndEmptyLines",
                  .widths = SomeColumns,
                  .lineEnds = {"\r\n", "\n", "\r", "\r\n\r\n", "\n\n\n"}},
        TextShape{
            .name = "ShortLines", .widths = SomeColumns, .trimmed = true, .droppedColumns = 4},
        TextShape{.name = "LongLines", .widths = SomeColumns, .behind = "         "},
        TextShape{.name = "OneNarrowColumn", .widths = {2}},
        TextShape{.name = "ManyColumnsOfWidthOne", .widths = std::vector<int>(220, 1)},
        TextShape{.name = "WideColumns", .widths = {200, 230, 248}},
        TextShape{.name = "MostlyEmptyTrimmed",
                  .widths = std::vector<int>(16, 12),
                  .trimmed = true,
                  .emptyValues = 90},
        TextShape{.name = "Cp866", .widths = SomeColumns, .cyrillic = true},
        TextShape{.name = "ColumnsOfWidthZero", .widths = {0, 6, 0, 0, 4, 0, 0}}),
    [](const ::testing::TestParamInfo<TextShape>& info) { return std::string(info.param.name); });

TEST_P(TextShapeTest, TakesTheFastPathAndConvertsAsTheSteps) {
  const std::string text = textOf(GetParam(), 2000);
  const testing::Converted steps = textToBinary(text, TableKind::Database, 5);
  ASSERT_FALSE(steps.result.has_value());
  ASSERT_EQ(steps.stats.fastPathRecords, 0u);
  ASSERT_EQ(steps.stats.byteStepRecords, 2000u);
  const testing::Converted fast = textToBinary(text, TableKind::Database);
  EXPECT_EQ(fast.bytes, steps.bytes);
  EXPECT_EQ(fast.stats.fastPathRecords + fast.stats.byteStepRecords, 2000u);
  // Only the lines in the last few vectors of the input go to the steps.
  EXPECT_GE(fast.stats.fastPathRecords, 1980u);
}

// Empty lines, as many as a read may end among.
std::string emptyLines(int lines) {
  std::string blank;
  for (int line = 0; line < lines; ++line) blank += "\r\n";
  return blank;
}

TEST(FastPathTest, RefusalsAreFoundInsideWholeRecords) {
  struct Case {
    std::string ending;  // behind every line
    std::uint64_t lineEnds;
  };
  const Case cases[] = {
      {"\r\n", 1},          {"\n", 1}, {"\r", 1}, {"\r\n\r\n", 2}, {"\n\t\n", 2}, {"  \n\r", 2},
      {emptyLines(40), 40},
  };
  for (const Case& c : cases) {
    // The lowest and the highest marker, and the one that stands between values.
    for (char unstorable : {'\xFA', '\xFC', '\xFF'}) {
      SCOPED_TRACE(::testing::PrintToString(c.ending) + " " + ::testing::PrintToString(unstorable));
      std::string text = "Name |Age|\r\n\r\n";
      for (int line = 0; line < 500; ++line) text += "Ivan  12  " + c.ending;
      text += std::string("Iv") + unstorable + "n  12  " + c.ending;
      for (int line = 0; line < 500; ++line) text += "Ivan  12  " + c.ending;
      // Whole reads, reads too short for any run, and reads that end inside runs of lines.
      for (std::size_t pieceSize : {0, 5, 777}) {
        testing::Converted converted = textToBinary(text, TableKind::Database, pieceSize);
        ASSERT_TRUE(converted.result.has_value());
        EXPECT_EQ(converted.result->problem, ContentProblem::UnstorableByte);
        EXPECT_EQ(converted.result->line, 3 + 500 * c.lineEnds);
        EXPECT_EQ(converted.result->column, 3u);
      }
    }
  }
}

TEST(FastPathTest, RefusalsBehindLinesCutByOtherControlBytesCountFromTheLineStart) {
  // A control byte other than a line end starts a record on the same line: the column of a
  // refused byte still counts from the line's first byte.
  struct Case {
    std::string line;    // 500 of these
    std::string marked;  // then this one
    std::uint64_t column;
  };
  const Case cases[] = {
      {"Ivan\x01"
       "12\r\n",
       "Ivan\x01"
       "1\xFF\r\n",
       7},
      {"Ivan\t12\r\n", "Ivan\t1\xFA\r\n", 7},
      {std::string("Ivan  12\x00\r\n", 11), "Ivan  1\xFC\r\n", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.marked));
    std::string text = "Name |Age|\r\n\r\n";
    for (int line = 0; line < 500; ++line) text += c.line;
    text += c.marked;
    for (int line = 0; line < 500; ++line) text += c.line;
    for (std::size_t pieceSize : {0, 5, 777}) {
      testing::Converted converted = textToBinary(text, TableKind::Database, pieceSize);
      ASSERT_TRUE(converted.result.has_value());
      EXPECT_EQ(converted.result->line, 503u);
      EXPECT_EQ(converted.result->column, c.column);
    }
  }
}

TEST(FastPathTest, LinesTheStepsTakeDoNotKeepTheFastPathOff) {
  // Lines with a tab in a separator place go to the steps; the lines as written behind them
  // take the fast path again, after a few more the steps take while it backs off.
  std::string text = "Name |Age|\r\n\r\n";
  for (int line = 0; line < 3000; ++line) text += "Ivan \t12 \r\n";
  for (int line = 0; line < 3000; ++line) text += "Ivan  12  \r\n";
  const testing::Converted steps = textToBinary(text, TableKind::Database, 5);
  const testing::Converted fast = textToBinary(text, TableKind::Database);
  EXPECT_EQ(fast.bytes, steps.bytes);
  EXPECT_GE(fast.stats.byteStepRecords, 3000u);
  EXPECT_GE(fast.stats.fastPathRecords, 2900u);
}

}  // namespace
}  // namespace tc
