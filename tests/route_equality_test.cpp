// The CSV route and the text route give the same database. A CSV's rows are read as the text
// conversion reads the lines of their values, each padded to its column, a line end between
// two lines and none behind the last; and a database through /dt and /td gives what it gives
// through /dt --csv and /td --csv --like, wherever the two forms written hold the same rows.
#include "tests/route_equality.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "convert/csv_conversions.h"
#include "tests/conversion_helpers.h"

namespace tc {
namespace {

using testing::csvRows;
using testing::textOfRows;

testing::Converted fromCsv(const std::string& csv, const TableColumns& columns, bool like) {
  MemoryInputFile in(csv);
  MemoryOutputFile out;
  FileErrorLatch latch;
  ByteReader reader(in, latch, "in");
  ByteWriter writer(out, latch, "out");
  testing::Converted converted;
  converted.result =
      convertCsvToBinary(reader, writer, TableKind::Database, columns, like, std::nullopt);
  writer.flush();
  converted.bytes = out.bytes();
  return converted;
}

// Random CSVs as people and programs write them: quotes where needed or not, short rows,
// empty lines, any line end, with or without one behind the last row.
std::string randomCsv(std::mt19937& random) {
  auto number = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
  static const std::string Letters = "ab ,\"\xE0";
  auto field = [&](int length) {
    std::string text;
    for (int i = 0; i < length; ++i) text += Letters[static_cast<std::size_t>(number(0, 5))];
    const bool quote = text.find_first_of(",\"") != std::string::npos || number(0, 3) == 0;
    if (!quote) return text;
    std::string quoted = "\"";
    for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
  };
  static const std::string LineEnds[] = {"\r\n", "\n", "\r", "\r\n\r\n"};
  const int fields = number(1, 5);
  std::string csv;
  const int rows = number(1, 6);
  for (int row = 0; row < rows; ++row) {
    const int count = row == 0 ? fields : number(1, fields);
    // A row of one empty field is quoted, or it would be an empty line.
    if (count == 1) csv += "\"\"";
    for (int i = 0; i < count; ++i) csv += (i > 0 ? "," : "") + field(number(0, 4));
    if (row + 1 < rows || number(0, 1) == 0) csv += LineEnds[number(0, 3)];
  }
  return csv;
}

TEST(RouteEquality, CsvRowsReadAsTheTextLinesOfTheirValues) {
  std::mt19937 random(2027);
  for (int i = 0; i < 2000; ++i) {
    const std::string csv = randomCsv(random);
    SCOPED_TRACE(::testing::PrintToString(csv));
    std::vector<testing::CsvRow> rows = csvRows(csv);
    TableColumns columns;
    for (const std::string& name : rows[0]) {
      columns.names.push_back(name);
      columns.widths.push_back(static_cast<std::uint8_t>(name.size()));
    }
    for (const testing::CsvRow& row : rows)
      for (std::size_t field = 0; field < row.size(); ++field)
        columns.widths[field] = std::max<std::uint8_t>(
            columns.widths[field], static_cast<std::uint8_t>(row[field].size()));
    // Wider columns than the data needs, as a table of --like may have.
    if (i % 2 == 1)
      for (std::uint8_t& width : columns.widths) width += static_cast<std::uint8_t>(i % 3);
    const testing::Converted byCsv = fromCsv(csv, columns, true);
    ASSERT_FALSE(byCsv.result.has_value());
    const std::optional<std::string> text = textOfRows(columns, rows);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(byCsv.bytes, testing::textToBinary(*text, TableKind::Database).bytes)
        << ::testing::PrintToString(*text);
  }
}

// A database of a few fields, then records as a random run of marks and text bytes, ended by
// EndMark and TrailerFill.
std::string randomDatabase(std::mt19937& random) {
  auto number = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
  std::string table = "DBF";
  const int fields = number(1, 5);
  for (int field = 0; field < fields; ++field) {
    if (field > 0) table += '\xFE';
    const int width = number(0, 4) == 0 ? 0 : number(1, 6);
    const int length = number(0, width);
    table += static_cast<char>(width);
    table += static_cast<char>(length);
    for (int i = 0; i < length; ++i) table += static_cast<char>(number('a', 'z'));
  }
  table += '\xFD';
  static const std::string Bytes = "\xFA\xFC\xFC abc";
  const int bytes = number(0, 40);
  for (int i = 0; i < bytes; ++i) table += Bytes[static_cast<std::size_t>(number(0, 6))];
  return table + "\xFB\xFF\xFF\xFF";
}

std::string csvOf(const std::string& table) {
  MemoryInputFile in(table);
  MemoryOutputFile out;
  FileErrorLatch latch;
  ByteReader reader(in, latch, "in");
  ByteWriter writer(out, latch, "out");
  for (std::size_t i = 0; i < SignatureSize && !reader.atEnd(); ++i) reader.get();
  EXPECT_FALSE(convertBinaryToCsv(reader, writer, TableKind::Database).has_value());
  writer.flush();
  return out.bytes();
}

TableColumns columnsOf(const std::string& table) {
  const testing::Converted header = testing::binaryToText(table, TableKind::Pattern);
  const testing::Converted pattern = testing::textToBinary(header.bytes, TableKind::Pattern);
  TableColumns columns;
  EXPECT_TRUE(columnsOfPattern(pattern.bytes, columns));
  return columns;
}

TEST(RouteEquality, DatabaseThroughTextAndThroughCsv) {
  std::mt19937 random(27);
  int differentForms = 0;
  for (int i = 0; i < 400; ++i) {
    const std::string table = randomDatabase(random);
    SCOPED_TRACE(::testing::PrintToString(table));
    const testing::Converted text = testing::binaryToText(table, TableKind::Database);
    ASSERT_FALSE(text.result.has_value());
    const std::string byText = testing::textToBinary(text.bytes, TableKind::Database).bytes;
    const std::string csv = csvOf(table);
    const TableColumns columns = columnsOf(table);
    const testing::Converted byCsv = fromCsv(csv, columns, true);
    ASSERT_FALSE(byCsv.result.has_value());
    // Where the text written and the CSV written hold different rows, the routes cannot meet.
    const std::optional<std::string> rowsAsText = textOfRows(columns, csvRows(csv));
    if (!rowsAsText || testing::textToBinary(*rowsAsText, TableKind::Database).bytes != byText) {
      ++differentForms;
      continue;
    }
    EXPECT_EQ(byCsv.bytes, byText);
  }
  RecordProperty("databases whose text and CSV hold different rows", differentForms);
}

}  // namespace
}  // namespace tc
