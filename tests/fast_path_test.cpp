// Records taken whole by the fast paths give the same bytes as the byte-by-byte steps. Reads
// cut into pieces of a few bytes through streams of a few dozen never hold a whole record,
// line or field's text, so they take the steps alone; whole reads take the fast paths
// wherever a record allows, and reads into smaller buffers also carry fields across their
// ends. Tables mix the common records
// with every kind of record that must fall back to the steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "tests/conversion_helpers.h"

namespace tc {
namespace {

using testing::binaryToText;
using testing::bySteps;
using testing::Direction;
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

// One database record, from its RecordMark on, as a shape of the mixer writes it.
using RecordShape = void (*)(Mixer& mix, const std::vector<int>& widths, std::string& file);

// Every value at its width: `marks` FieldMarks close the record.
void fullValues(Mixer& mix, const std::vector<int>& widths, std::string& file, int marks,
                bool markers = false) {
  file += '\xFA';
  for (int width : widths) file += '\xFC' + mix.value(width, markers);
  file += std::string(static_cast<std::size_t>(marks), '\xFC');
}

struct MixedRecord {
  const char* name;
  RecordShape write;
};

const MixedRecord MixedRecords[] = {
    {"closed once", [](Mixer& mix, const std::vector<int>& widths,
                       std::string& file) { fullValues(mix, widths, file, 1); }},
    {"closed twice", [](Mixer& mix, const std::vector<int>& widths,
                        std::string& file) { fullValues(mix, widths, file, 2); }},
    {"marker values that are text",
     [](Mixer& mix, const std::vector<int>& widths, std::string& file) {
       fullValues(mix, widths, file, mix.number(1, 2), true);
     }},
    {"not closed", [](Mixer& mix, const std::vector<int>& widths,
                      std::string& file) { fullValues(mix, widths, file, 0); }},
    {"closed by many marks",
     [](Mixer& mix, const std::vector<int>& widths, std::string& file) {
       fullValues(mix, widths, file, mix.number(3, 40));
     }},
    {"a HeaderEnd behind the closing mark",
     [](Mixer& mix, const std::vector<int>& widths, std::string& file) {
       fullValues(mix, widths, file, 1);
       file += '\xFD';
     }},
    {"an odd byte in place of the first FieldMark",
     [](Mixer& mix, const std::vector<int>& widths, std::string& file) {
       fullValues(mix, widths, file, 1);
       file[file.size() - 1 - std::accumulate(widths.begin(), widths.end(), std::size_t{0}) -
            widths.size()] = static_cast<char>(mix.chance(2) ? 0x20 : 0xFE);
     }},
    {"values cut short by a FieldMark",
     [](Mixer& mix, const std::vector<int>& widths, std::string& file) {
       file += '\xFA';
       for (int width : widths) file += '\xFC' + mix.value(mix.number(0, width), false);
       file += '\xFC';
     }},
    {"the last value missing",
     [](Mixer& mix, const std::vector<int>& widths, std::string& file) {
       file += '\xFA';
       for (std::size_t field = 0; field + 1 < widths.size(); ++field)
         file += '\xFC' + mix.value(widths[field], false);
       file += "\xFC\xFC";
     }},
    {"a mark inside the first value",
     [](Mixer& mix, const std::vector<int>& widths, std::string& file) {
       const std::size_t start = file.size() + 2;
       fullValues(mix, widths, file, 1);
       if (widths[0] > 0) {
         file[start + static_cast<std::size_t>(mix.number(0, widths[0] - 1))] =
             mix.chance(20)  ? '\xFB'
             : mix.chance(2) ? '\xFA'
                             : '\xFC';
       }
     }},
};

TEST(FastPathTest, DatabaseRecordsOfEveryShape) {
  for (std::uint32_t seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Mixer mix(seed);
    std::vector<int> widths = mix.widths();
    std::string file = databaseHeader(widths);
    // Runs of records as written of every length, odd records among them.
    const int oddOneIn = std::array{1, 3, 20, 200}[static_cast<std::size_t>(seed % 4)];
    const int records = mix.number(200, 600);
    for (int record = 0; record < records; ++record) {
      const std::size_t shape = mix.chance(oddOneIn)
                                    ? static_cast<std::size_t>(mix.number(
                                          0, static_cast<int>(std::size(MixedRecords)) - 1))
                                    : static_cast<std::size_t>(mix.number(0, 1));
      MixedRecords[shape].write(mix, widths, file);
    }
    file += "\xFC\xFB\xFF\xFF\xFF";
    const testing::Converted steps = bySteps(Direction::BinaryToText, file, TableKind::Database);
    ASSERT_EQ(steps.stats.fastPathRecords, 0u);
    // Whole reads, and reads and buffers that end anywhere inside records.
    const std::pair<std::size_t, std::size_t> reads[] = {
        {0, StreamBufferSize}, {333, 4096}, {777, 1000}, {4099, 65536}, {0, 2000}};
    for (const auto& [pieceSize, bufferSize] : reads) {
      SCOPED_TRACE("piece size " + std::to_string(pieceSize) + " buffers " +
                   std::to_string(bufferSize));
      EXPECT_EQ(testing::convert(Direction::BinaryToText, file, TableKind::Database, pieceSize,
                                 nullptr, bufferSize)
                    .bytes,
                steps.bytes);
    }
  }
}

// Text tables of the shapes people write and this converter writes, for the databases that
// the text-to-database conversion makes of them.
struct RecordTextShape {
  const char* name;
  std::vector<int> widths;
  enum class LastValue { Any, Full, Short } last = LastValue::Any;
  bool trimmed = false;   // the spaces at the line ends removed, as editors save
  int emptyOneIn = 0;     // a value left empty one in this many times; 0 never
  bool cyrillic = false;  // code page 866 letters
};

std::string recordTextTable(const RecordTextShape& shape, int lines, Mixer& mix) {
  static const std::string Latin = "ABCDEFGHIJabcdefghij0123456789";
  static const std::string Cyrillic = "\x80\x88\x8F\x92\x9F\xA0\xA5\xAE\xAF\xE0\xE5\xEF";
  const std::string& letters = shape.cyrillic ? Cyrillic : Latin;
  std::string text;
  for (int width : shape.widths) text += std::string(static_cast<std::size_t>(width), 'N') + "|";
  text += "\r\n\r\n";
  for (int line = 0; line < lines; ++line) {
    std::string row;
    for (std::size_t field = 0; field < shape.widths.size(); ++field) {
      const int width = shape.widths[field];
      int length = shape.emptyOneIn > 0 && !mix.chance(shape.emptyOneIn) ? 0 : mix.number(0, width);
      if (field + 1 == shape.widths.size() && shape.last != RecordTextShape::LastValue::Any)
        length =
            shape.last == RecordTextShape::LastValue::Full ? width : std::min(length, width - 1);
      std::string value(static_cast<std::size_t>(width), ' ');
      for (int at = 0; at < length; ++at)
        value[static_cast<std::size_t>(at)] =
            letters[static_cast<std::size_t>(mix.number(0, static_cast<int>(letters.size()) - 1))];
      row += value + ' ';
    }
    if (shape.trimmed) {
      row.erase(row.find_last_not_of(' ') + 1);
    } else {
      row += "  ";  // the spaces of the closing marks, as the database-to-text conversion writes
    }
    text += row + "\r\n";
  }
  return text;
}

const std::vector<int> CardIndex = {8, 20, 3, 12, 30, 1};

TEST(FastPathTest, DatabasesOfEveryRecordTextShapeTakeTheWholeRecordCopy) {
  using enum RecordTextShape::LastValue;
  const RecordTextShape shapes[] = {
      {"as written", CardIndex},
      {"line ends trimmed", CardIndex, Any, true},
      {"one narrow column", {2}},
      {"220 columns of width 1", std::vector<int>(220, 1)},
      {"a few wide columns", {200, 248, 231}},
      {"mostly empty values, line ends trimmed", std::vector<int>(20, 10), Any, true, 10},
      {"code page 866", CardIndex, Any, false, 0, true},
      {"closed once", CardIndex, Short, true},
      {"closed twice", CardIndex, Full, true},
  };
  for (const RecordTextShape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    Mixer mix(7);
    const testing::Converted database =
        textToBinary(recordTextTable(shape, 400, mix), TableKind::Database);
    ASSERT_FALSE(database.result.has_value());
    const testing::Converted text = binaryToText(database.bytes, TableKind::Database);
    EXPECT_EQ(text.bytes,
              bySteps(Direction::BinaryToText, database.bytes, TableKind::Database).bytes);
    // Trimmed lines of empty values alone are empty lines, which make no record. The last
    // record is closed by the EndMark.
    const auto closed = static_cast<std::uint64_t>(
        std::count(database.bytes.begin(), database.bytes.end(), '\xFA') - 1);
    EXPECT_GT(closed, 300u);
    EXPECT_EQ(text.stats.records, closed);
    // Those near the end of the buffer are left to the steps.
    EXPECT_GE(text.stats.fastPathRecords, closed - 20);
  }
}

TEST(FastPathTest, TheWholeRecordCopyIsTriedAgainAfterRecordsItMissed) {
  std::string file = databaseHeader(CardIndex);
  Mixer mix(12);
  for (int record = 0; record < 1000; ++record) MixedRecords[7].write(mix, CardIndex, file);
  for (int record = 0; record < 300; ++record) MixedRecords[0].write(mix, CardIndex, file);
  file += "\xFC\xFB\xFF\xFF\xFF";
  const testing::Converted text = binaryToText(file, TableKind::Database);
  EXPECT_EQ(text.bytes, bySteps(Direction::BinaryToText, file, TableKind::Database).bytes);
  EXPECT_GE(text.stats.fastPathRecords, 200u);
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
  const std::string steps = bySteps(Direction::BinaryToText, file, TableKind::Database).bytes;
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
      // Behind the last column: words, a byte behind a long run of spaces, or spaces alone.
      if (shape == 6) {
        const int behind = mix.number(0, 2);
        text += behind == 0   ? "beyond the last column"
                : behind == 1 ? std::string(static_cast<std::size_t>(mix.number(17, 40)), ' ') + "x"
                              : std::string(static_cast<std::size_t>(mix.number(17, 40)), ' ');
      }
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
