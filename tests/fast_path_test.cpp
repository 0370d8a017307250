// Records taken whole by the fast paths give the same bytes as the byte-by-byte steps. Reads
// cut into pieces of a few bytes never hold a whole record, so they take the steps alone;
// whole reads take the fast paths wherever a record allows. Tables mix the common records
// with every kind of record that must fall back to the steps. Every vector width the
// processor has is tried.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "convert/record_copy.h"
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

class FastPathTest : public ::testing::TestWithParam<VectorWidth> {
 protected:
  void SetUp() override { limitVectorWidth(GetParam()); }
  void TearDown() override { limitVectorWidth(VectorWidth::Bytes32); }
};

std::vector<VectorWidth> availableWidths() {
  std::vector<VectorWidth> widths;
  for (VectorWidth width : {VectorWidth::Bytes1, VectorWidth::Bytes16, VectorWidth::Bytes32})
    if (width <= widestVectorWidth()) widths.push_back(width);
  return widths;
}

INSTANTIATE_TEST_SUITE_P(Widths, FastPathTest, ::testing::ValuesIn(availableWidths()),
                         [](const ::testing::TestParamInfo<VectorWidth>& info) {
                           return info.param == VectorWidth::Bytes1    ? std::string("Bytes1")
                                  : info.param == VectorWidth::Bytes16 ? std::string("Bytes16")
                                                                       : std::string("Bytes32");
                         });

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

TEST_P(FastPathTest, DatabaseRecordsOfEveryShape) {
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
    const std::string steps = binaryToText(file, TableKind::Database, 5).bytes;
    // Whole reads, and reads that end anywhere inside records.
    for (std::size_t pieceSize : {0, 333, 777, 4099}) {
      SCOPED_TRACE("piece size " + std::to_string(pieceSize));
      EXPECT_EQ(binaryToText(file, TableKind::Database, pieceSize).bytes, steps);
    }
  }
}

// Text tables of the shapes people write and this converter writes, for the databases that
// the text-to-database conversion makes of them.
struct TextShape {
  const char* name;
  std::vector<int> widths;
  enum class LastValue { Any, Full, Short } last = LastValue::Any;
  bool trimmed = false;   // the spaces at the line ends removed, as editors save
  int emptyOneIn = 0;     // a value left empty one in this many times; 0 never
  bool cyrillic = false;  // code page 866 letters
};

std::string textTable(const TextShape& shape, int lines, Mixer& mix) {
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
      if (field + 1 == shape.widths.size() && shape.last != TextShape::LastValue::Any)
        length = shape.last == TextShape::LastValue::Full ? width : std::min(length, width - 1);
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

TEST_P(FastPathTest, DatabasesOfEveryTextShapeTakeTheWholeRecordCopy) {
  using enum TextShape::LastValue;
  const TextShape shapes[] = {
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
  for (const TextShape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    Mixer mix(7);
    const testing::Converted database =
        textToBinary(textTable(shape, 400, mix), TableKind::Database);
    ASSERT_FALSE(database.result.has_value());
    const testing::Converted text = binaryToText(database.bytes, TableKind::Database);
    EXPECT_EQ(text.bytes, binaryToText(database.bytes, TableKind::Database, 5).bytes);
    // Trimmed lines of empty values alone are empty lines, which make no record. The last
    // record is closed by the EndMark.
    const auto closed = static_cast<std::uint64_t>(
        std::count(database.bytes.begin(), database.bytes.end(), '\xFA') - 1);
    EXPECT_GT(closed, 300u);
    EXPECT_EQ(text.stats.records, closed);
    // Those near the end of the buffer are left to the steps.
    EXPECT_GE(text.stats.fastRecords, closed - 20);
  }
}

TEST_P(FastPathTest, ValuesCutShortAreConvertedInTheBuffer) {
  std::string file = databaseHeader(CardIndex);
  Mixer mix(11);
  const int records = 500;
  for (int record = 0; record < records; ++record)
    MixedRecords[7].write(mix, CardIndex, file);  // values cut short by a FieldMark
  file += "\xFC\xFB\xFF\xFF\xFF";
  const testing::Converted text = binaryToText(file, TableKind::Database);
  EXPECT_EQ(text.bytes, binaryToText(file, TableKind::Database, 5).bytes);
  EXPECT_EQ(text.stats.records, records - 1u);
  EXPECT_EQ(text.stats.fastRecords, 0u);
  // Only the fields in the last few hundred bytes are taken one by one.
  EXPECT_LT(text.stats.steppedFields, 100u);
}

TEST_P(FastPathTest, TheWholeRecordCopyIsTriedAgainAfterRecordsItMissed) {
  std::string file = databaseHeader(CardIndex);
  Mixer mix(12);
  for (int record = 0; record < 1000; ++record) MixedRecords[7].write(mix, CardIndex, file);
  for (int record = 0; record < 300; ++record) MixedRecords[0].write(mix, CardIndex, file);
  file += "\xFC\xFB\xFF\xFF\xFF";
  const testing::Converted text = binaryToText(file, TableKind::Database);
  EXPECT_EQ(text.bytes, binaryToText(file, TableKind::Database, 5).bytes);
  EXPECT_GE(text.stats.fastRecords, 200u);
}

TEST_P(FastPathTest, AnEndMarkBehindARecordEndsTheTable) {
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

TEST_P(FastPathTest, TextLinesOfEveryShape) {
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Mixer mix(seed);
    std::vector<int> widths = mix.widths();
    std::string text;
    for (int width : widths) text += std::string(static_cast<std::size_t>(width), 'N') + "|";
    text += "\r\n\r\n";
    const int lines = mix.number(200, 600);
    for (int line = 0; line < lines; ++line) {
      const int shape = mix.number(0, 13);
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
          text += '\xFC';  // a marker in a separator place is dropped
        } else if (shape == 4 && field == 0) {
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
    }
    const testing::Converted steps = textToBinary(text, TableKind::Database, 5);
    ASSERT_FALSE(steps.result.has_value());
    EXPECT_EQ(textToBinary(text, TableKind::Database).bytes, steps.bytes);
  }
}

// Empty lines, as many as a read may end among.
std::string emptyLines(int lines) {
  std::string blank;
  for (int line = 0; line < lines; ++line) blank += "\r\n";
  return blank;
}

TEST_P(FastPathTest, RefusalsAreFoundInsideWholeRecords) {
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

}  // namespace
}  // namespace tc
