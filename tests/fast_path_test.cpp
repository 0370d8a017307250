// Records taken whole by the fast paths give the same bytes as the byte-by-byte steps. Reads
// cut into pieces of a few bytes never hold a whole record, so they take the steps alone;
// whole reads take the fast paths wherever a record allows. Tables mix the common records
// with every kind of record that must fall back to the steps. Every vector width the
// processor has is tried.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tc
