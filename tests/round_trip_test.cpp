// Round trips over generated tables: text to database and back settles after one round.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/conversion_helpers.h"

namespace tc {
namespace {

using testing::binaryToText;
using testing::textToBinary;

class TableGenerator {
 public:
  explicit TableGenerator(std::uint32_t seed) : random_(seed) {}

  // A text table of complete lines: every value padded to its column and followed by its
  // separator place.
  std::string table() {
    const int fieldCount = chance(20) ? number(1, MaxFields) : number(1, 12);
    std::vector<int> widths;
    for (int field = 0; field < fieldCount; ++field) widths.push_back(width(field));
    const std::string lineEnd = chance(2) ? "\n" : "\r\n";

    std::string text;
    for (int width : widths) text += padded(word(number(0, width)), width) + "|";
    const int recordCount = number(0, 6);
    if (recordCount > 0 || chance(2)) text += lineEnd;
    if (recordCount > 0 && chance(3)) text += lineEnd;
    for (int record = 0; record < recordCount; ++record) {
      for (int field = 0; field < fieldCount; ++field) {
        const int width = widths[static_cast<std::size_t>(field)];
        text += padded(word(number(0, width)), width);
        if (field + 1 < fieldCount || chance(2)) text += ' ';
      }
      if (record + 1 < recordCount || chance(2)) text += lineEnd;
    }
    return text;
  }

 private:
  int number(int low, int high) { return std::uniform_int_distribution(low, high)(random_); }
  bool chance(int oneIn) { return number(1, oneIn) == 1; }

  int width(int field) {
    if (field == 0 && chance(4)) return 0;
    switch (number(0, 9)) {
      case 0:
        return 0;
      case 1:
        return chance(4) ? MaxStoredWidth : number(13, MaxStoredWidth);
      default:
        return number(1, 12);
    }
  }

  // Latin letters, spaces and code page 866 bytes up to 0xF9.
  std::string word(int length) {
    std::string word;
    for (int i = 0; i < length; ++i) {
      switch (number(0, 3)) {
        case 0:
          word += static_cast<char>(number('a', 'z'));
          break;
        case 1:
          word += ' ';
          break;
        default:
          word += static_cast<char>(number(0x80, 0xF9));
      }
    }
    return word;
  }

  static std::string padded(std::string text, int width) {
    text.resize(static_cast<std::size_t>(width), ' ');
    return text;
  }

  std::mt19937 random_;
};

// The database up to and including its trailer fill: the byte the end leaves behind the fill
// depends on how the text's last line ended.
std::string throughTrailer(const std::string& database) {
  const std::size_t end = database.find("\xFB\xFF\xFF\xFF");
  return end == std::string::npos ? database : database.substr(0, end + 4);
}

TEST(RoundTrip, TextSettlesAfterOneRound) {
  TableGenerator generator(20240611);
  for (int table = 0; table < 400; ++table) {
    const std::string text = generator.table();
    SCOPED_TRACE("table " + std::to_string(table) + ": " + text.substr(0, 200));

    const testing::Converted database = textToBinary(text, TableKind::Database);
    ASSERT_FALSE(database.result.has_value());
    const testing::Converted text2 = binaryToText(database.bytes, TableKind::Database);
    ASSERT_FALSE(text2.result.has_value());
    const testing::Converted database2 = textToBinary(text2.bytes, TableKind::Database);
    ASSERT_FALSE(database2.result.has_value());
    EXPECT_EQ(throughTrailer(database2.bytes), throughTrailer(database.bytes));

    const testing::Converted text3 = binaryToText(database2.bytes, TableKind::Database);
    EXPECT_EQ(text3.bytes, text2.bytes);
  }
}

}  // namespace
}  // namespace tc
