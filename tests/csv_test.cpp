// CSV in both directions: what a table becomes, what a CSV becomes, what is refused and
// where, and round trips over generated tables against the text form's own round trip.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "convert/csv_conversions.h"
#include "convert/csv_reader.h"
#include "tests/conversion_helpers.h"

namespace tc {
namespace {

using testing::binaryToText;
using testing::textToBinary;

struct Field {
  int width;
  std::string name;
};

// A database as the text conversion writes one: each value padded, each record closed by two
// FieldMarks, the last by the file's end; `tail` replaces the records when given.
std::string database(const std::vector<Field>& fields,
                     const std::vector<std::vector<std::string>>& records,
                     const std::string& tail = "") {
  std::string bytes = "DBF";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) bytes += '\xFE';
    bytes += static_cast<char>(fields[i].width);
    bytes += static_cast<char>(fields[i].name.size());
    bytes += fields[i].name;
  }
  bytes += '\xFD';
  for (std::size_t r = 0; r < records.size(); ++r) {
    bytes += "\xFA";
    for (std::size_t i = 0; i < fields.size(); ++i) {
      std::string value = records[r][i];
      value.resize(static_cast<std::size_t>(fields[i].width), ' ');
      bytes += "\xFC" + value;
    }
    bytes += r + 1 < records.size() ? "\xFC\xFC" : "\xFC\xFB\xFF\xFF\xFF";
  }
  return bytes + tail;
}

// Keeps the conversion of whole reads (piece size 0) and checks one in pieces against it.
void keepOrCompare(testing::Converted& first, const testing::Converted& converted,
                   std::size_t piece) {
  if (piece == 0) {
    first = converted;
    return;
  }
  EXPECT_EQ(converted.bytes, first.bytes) << "piece size " << piece;
  EXPECT_EQ(converted.result.has_value(), first.result.has_value());
}

// Converts with whole reads and with reads of 1 and 3 bytes; all must agree.
testing::Converted toCsv(const std::string& table, TableKind kind,
                         ContentWarnings* warnings = nullptr) {
  testing::Converted first;
  for (std::size_t piece : {0, 1, 3}) {
    MemoryInputFile in(table, piece);
    MemoryOutputFile out;
    FileErrorLatch latch;
    ByteReader reader(in, latch, "in");
    ByteWriter writer(out, latch, "out");
    for (std::size_t i = 0; i < SignatureSize && !reader.atEnd(); ++i) reader.get();
    testing::Converted converted;
    converted.result = convertBinaryToCsv(reader, writer, kind, piece == 0 ? warnings : nullptr);
    writer.flush();
    converted.bytes = out.bytes();
    keepOrCompare(first, converted, piece);
  }
  return first;
}

// The CSV to a table of `kind`: with the columns of `like` when given, else with those the
// widths pass measures; whole reads and reads of 1 and 3 bytes must agree. Without a
// `named` separator the header row's is taken.
testing::Converted fromCsv(const std::string& csv, TableKind kind,
                           const TableColumns* like = nullptr,
                           std::optional<CsvSeparator> named = std::nullopt) {
  testing::Converted first;
  for (std::size_t piece : {0, 1, 3}) {
    FileErrorLatch latch;
    TableColumns columns;
    testing::Converted converted;
    std::optional<CsvSeparator> separator = named;
    if (like == nullptr) {
      MemoryInputFile in(csv, piece);
      ByteReader reader(in, latch, "in");
      converted.result = measureCsvColumns(reader, columns, separator);
    }
    if (!converted.result) {
      MemoryInputFile in(csv, piece);
      MemoryOutputFile out;
      ByteReader reader(in, latch, "in");
      ByteWriter writer(out, latch, "out");
      converted.result = convertCsvToBinary(reader, writer, kind, like ? *like : columns,
                                            like != nullptr, separator);
      writer.flush();
      converted.bytes = out.bytes();
    }
    keepOrCompare(first, converted, piece);
  }
  return first;
}

// The columns of a table, the way --like finds them: through the text of its header.
TableColumns columnsOf(const std::string& table) {
  const testing::Converted header = binaryToText(table, TableKind::Pattern);
  const testing::Converted pattern = textToBinary(header.bytes, TableKind::Pattern);
  TableColumns columns;
  EXPECT_TRUE(columnsOfPattern(pattern.bytes, columns));
  return columns;
}

const std::vector<Field> NameAge = {{5, "Name"}, {3, "Age"}};
const std::string Example = database(NameAge, {{"Ivan", "12"}, {"Petr", "7"}});

TEST(CsvWriter, TablesAsCsv) {
  struct Case {
    const char* what;
    std::string table;
    std::string csv;
  };
  const std::vector<Case> cases = {
      {"names, then values without their padding", Example, "Name,Age\r\nIvan,12\r\nPetr,7\r\n"},
      {"quoted for a comma, a quote, CR, LF or a leading space",
       database({{6, "a,b"}, {6, " x"}, {6, "c"}}, {{"x\"y", " lead", "c\r\nd"}, {"", "", ""}}),
       "\"a,b\",\" x\",c\r\n\"x\"\"y\",\" lead\",\"c\r\nd\"\r\n,,\r\n"},
      {"one empty field is \"\", never an empty line", database({{3, ""}}, {{""}, {"a"}}),
       "\"\"\r\n\"\"\r\na\r\n"},
      {"no records", database(NameAge, {}), "Name,Age\r\n"},
      // Damaged records read as the text conversion reads them: a record cut short by the
      // next one has the fields it reached and empty ones behind them, one whose line would
      // be empty is left out, and field marks behind the last field are values of width zero.
      {"cut short, empty and overlong records",
       database(NameAge, {},
                "\xFA\xFCIvan \xFA\xFA\xFA\xFC\xFA\xFCPetr \xFC"
                "7  \xFCzz\xFC\xFC\xFB"),
       "Name,Age\r\nIvan,\r\nPetr,7\r\n"},
      // The EndMark's separator space is the text of a line, read back as a record.
      {"a record of no fields but the EndMark",
       std::string("DBF\x01\x01"
                   "A\xFD\xFA\xFB",
                   9),
       "A\r\n\"\"\r\n"},
      {"a name as long as its width, then any byte ends it",
       std::string("DBF\x02\x04Name\x01\x01\x01x\xFD\xFB", 15), "Name,x\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::Converted converted = toCsv(c.table, TableKind::Database);
    EXPECT_FALSE(converted.result.has_value());
    EXPECT_EQ(converted.bytes, c.csv);
  }
  EXPECT_EQ(toCsv(Example, TableKind::Pattern).bytes, "Name,Age\r\n");
}

// Long tables take the steps inside the reader's buffer, which must agree with the steps
// across its ends that reads of one byte take (toCsv compares them), on damaged records too.
TEST(CsvWriter, LongTablesAsCsv) {
  std::string records;
  std::string rows;
  for (int i = 0; i < 3000; ++i) {
    records +=
        "\xFA\xFCIvan \xFA\xFA\xFA\xFC\xFA\xFCPetr \xFC"
        "7  \xFCzz\xFC\xFC\xFA\xFC\xFC,\"x\xFC\xFC";
    rows += "Ivan,\r\nPetr,7\r\n,\",\"\"x\"\r\n";
  }
  const testing::Converted converted =
      toCsv(database(NameAge, {}, records + "\xFA\xFC\xFC\xFB"), TableKind::Database);
  EXPECT_EQ(converted.bytes, "Name,Age\r\n" + rows + ",\r\n");
}

// A name that holds a byte the text cannot hold is told at its place in the CSV's header row,
// quoted where it must be; values are not looked at for such bytes.
TEST(CsvWriter, WarnsOfANameTheTextCannotHoldAtItsPlace) {
  struct Case {
    std::string table;
    std::uint64_t column;
    std::uint8_t byte;
  };
  const std::vector<Case> cases = {
      {database({{5, "Name"}, {3, "A|e"}}, {{"Ivan", "1\t2"}}), 7, '|'},
      {database({{5, "Name"}, {4, " a\nb"}}, {{"Ivan", "12"}}), 9, '\n'},
  };
  for (const Case& c : cases) {
    ContentWarnings warnings;
    toCsv(c.table, TableKind::Database, &warnings);
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_EQ(warnings.kept()[0].notice, ContentNotice::TextCannotHoldByte);
    EXPECT_EQ(warnings.kept()[0].line, 1u);
    EXPECT_EQ(warnings.kept()[0].column, c.column);
    EXPECT_EQ(warnings.kept()[0].byte, c.byte);
  }
}

TEST(CsvWriter, WarnsOfACutFileAndRefusesTooManyFields) {
  ContentWarnings warnings;
  const std::string cut = Example.substr(0, Example.size() - 8);
  EXPECT_EQ(toCsv(cut, TableKind::Database, &warnings).bytes, "Name,Age\r\nIvan,12\r\nPetr,\r\n");
  ASSERT_EQ(warnings.count(), 1u);
  EXPECT_EQ(warnings.kept()[0].notice, ContentNotice::DataCutShort);

  std::string wide = "DBF";
  for (int field = 0; field < 250; ++field) wide += std::string("\x01\x01x", 3) + '\xFE';
  const testing::Converted refused = toCsv(wide, TableKind::Pattern);
  ASSERT_TRUE(refused.result.has_value());
  EXPECT_EQ(refused.result->problem, ContentProblem::TooManyFields);
  EXPECT_EQ(refused.result->byteOffset, 3u + 249 * 4);
}

TEST(CsvReader, CsvFormsOfOneTable) {
  const TableColumns like = columnsOf(Example);
  const std::vector<std::string> forms = {
      "Name,Age\r\nIvan,12\r\nPetr,7\r\n",
      "Name,Age\nIvan,12\nPetr,7",
      "Name,Age\rIvan,12\rPetr,7\r",
      "\r\nName,Age\r\n\r\n\nIvan,12\r\n\r\nPetr,7\r\n\r\n",
      "\"Name\",\"Age\"\r\n\"Ivan\",\"12\"\r\n\"Pe\"tr,\"7\"\r\n",
      "Name  ,Age\r\nIvan,\"12 \"\r\nPetr,7  \r\n",
  };
  for (const std::string& csv : forms) {
    SCOPED_TRACE(csv);
    const testing::Converted converted = fromCsv(csv, TableKind::Database, &like);
    EXPECT_FALSE(converted.result.has_value());
    EXPECT_EQ(converted.bytes, Example);
  }
}

// The separator named, or the first of comma, semicolon and tab that the header row holds
// outside quotes; a row of none is one field.
TEST(CsvReader, Separators) {
  struct Case {
    const char* what;
    std::string csv;
    std::optional<CsvSeparator> named;
    std::string table;
  };
  const std::string longName = "\"" + std::string(5000, ',') + "\"";
  const std::string measured = database({{4, "Name"}, {3, "Age"}}, {{"Ivan", "12"}, {"Petr", "7"}});
  const std::vector<Case> cases = {
      {"semicolons found", "Name;Age\r\nIvan;12\r\nPetr;7\r\n", std::nullopt, measured},
      {"tabs found", "Name\tAge\r\nIvan\t12\r\nPetr\t7\r\n", std::nullopt, measured},
      {"semicolons named", "Name;Age\r\nIvan;12\r\nPetr;7\r\n", CsvSeparator::Semicolon, measured},
      {"found behind empty lines", "\r\n\nName;Age\r\nIvan;12\r\nPetr;7\r\n", std::nullopt,
       measured},
      {"a comma before a semicolon", "a;b,c\r\n1;2,3\r\n", std::nullopt,
       database({{3, "a;b"}, {1, "c"}}, {{"1;2", "3"}})},
      {"a comma inside quotes is not one", "\"a,b\";c\r\n1,2;3\r\n", std::nullopt,
       database({{3, "a,b"}, {1, "c"}}, {{"1,2", "3"}})},
      {"decimal commas in the records", "Sum;N\r\n12,50;1\r\n", std::nullopt,
       database({{5, "Sum"}, {1, "N"}}, {{"12,50", "1"}})},
      {"a named comma over semicolons", "a;b\r\n1;2\r\n", CsvSeparator::Comma,
       database({{3, "a;b"}}, {{"1;2"}})},
      {"a row of none is one field", "a b\r\n1;2\r\n", std::nullopt,
       database({{3, "a b"}}, {{"1;2"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::Converted converted = fromCsv(c.csv, TableKind::Database, nullptr, c.named);
    EXPECT_FALSE(converted.result.has_value());
    EXPECT_EQ(converted.bytes, c.table);
  }
  // With the table's names, the separator is found as well.
  const TableColumns like = columnsOf(Example);
  EXPECT_EQ(fromCsv("Name;Age\nIvan;12\nPetr;7\n", TableKind::Database, &like).bytes, Example);
  // A header row longer than what is first looked at: its separator further on.
  for (const std::string& header : {longName + ";b", "a" + std::string(5000, ';') + ",b"}) {
    for (std::size_t piece : {0, 1, 3}) {
      MemoryInputFile in(header, piece);
      FileErrorLatch latch;
      ByteReader input(in, latch, "in");
      CsvReader reader(input, std::nullopt);
      // The field itself is too long for a column, but the separator is found first.
      reader.next();
      EXPECT_EQ(reader.separator(),
                header[0] == '"' ? CsvSeparator::Semicolon : CsvSeparator::Comma);
    }
  }
}

TEST(CsvReader, ValuesAndWidths) {
  struct Case {
    const char* what;
    std::string csv;
    std::string table;
  };
  const std::vector<Case> cases = {
      {"widths of the widest name or value", "Name,Age\r\nIvanov,1\r\n,12345\r\n",
       database({{6, "Name"}, {5, "Age"}}, {{"Ivanov", "1"}, {"", "12345"}})},
      {"quotes doubled and commas kept, a | in a value", "a,b\r\n\"x\"\"y\",\"1|2,3\"\r\n",
       database({{3, "a"}, {5, "b"}}, {{"x\"y", "1|2,3"}})},
      {"a short row ends its line early: its record is closed once", "a,b\nx\ny,z\n",
       database({{1, "a"}, {1, "b"}}, {}, "\xFA\xFCx\xFC \xFC\xFA\xFCy\xFCz\xFC\xFB\xFF\xFF\xFF")},
      {"a quote inside a field taken as it stands", "a\nx\"y\n", database({{3, "a"}}, {{"x\"y"}})},
      {"columns of width zero only: the records kept", ",\r\n,\r\n,\r\n",
       std::string("DBF\x00\x00\xFE\x00\x00\xFD\xFA\xFC\xFC\xFC\xFC\xFA\xFC\xFC\xFB\xFF\xFF\xFF",
                   21)},
      {"one column of width zero", "\" \"\r\n\"\"\r\n\"\"\r\n",
       std::string("DBF\x00\x00\xFD\xFA\xFC\xFC\xFC\xFA\xFC\xFC\xFB\xFF\xFF\xFF", 17)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::Converted converted = fromCsv(c.csv, TableKind::Database);
    EXPECT_FALSE(converted.result.has_value());
    EXPECT_EQ(converted.bytes, c.table);
  }
  const testing::Converted pattern = fromCsv("Name,Age\r\nIvanov,1\r\n", TableKind::Pattern);
  EXPECT_EQ(pattern.bytes, std::string("PBF\x06\x04Name\xFE\x03\x03"
                                       "Age\xFD",
                                       16));
}

TEST(CsvReader, RefusalsWithTheirPlaces) {
  const TableColumns like = columnsOf(Example);
  std::string manyFields;
  for (int field = 0; field < 250; ++field) manyFields += field > 0 ? ",a" : "a";
  struct Case {
    const char* what;
    std::string csv;
    bool withLike;
    ContentProblem problem;
    std::uint64_t line;
    std::uint64_t column;
  };
  const std::vector<Case> cases = {
      {"marker in a name", "Na\xFCme,Age\r\n", false, ContentProblem::UnstorableByte, 1, 3},
      // What the text form cannot hold: a control byte would end or cut a line there, and a
      // "|" would end a header cell.
      {"a line end inside quotes", "A,B\r\n\"x\r\ny\",1\r\n", false, ContentProblem::ControlInCsv,
       2, 3},
      {"a tab in a value", "A,B\r\nx\ty,1\r\n", false, ContentProblem::ControlInCsv, 2, 2},
      {"a line feed in a quoted name", "\"N\na\",B\r\n", false, ContentProblem::ControlInCsv, 1, 3},
      {"a | in a name", "Na,a|b,c\r\n", false, ContentProblem::BarInName, 1, 5},
      {"a | in a name, with the table's names", "Name,A|ge\r\n", true, ContentProblem::BarInName, 1,
       7},
      {"250 fields", manyFields + "\r\n", false, ContentProblem::TooManyCells, 1, 499},
      {"249 characters", "a,b\r\nx,\"" + std::string(249, 'v') + "\"\r\n", false,
       ContentProblem::ValueTooWide, 2, 3},
      {"more fields than the header", "a,b\r\n1,2\r\n1,2,3\r\n", false,
       ContentProblem::FieldBeyondHeader, 3, 5},
      {"a quote left open", "a,b\r\n1,\"2 3,4", false, ContentProblem::UnclosedQuote, 2, 3},
      {"no header row", "\r\n\r\n\n\n", false, ContentProblem::NoHeaderRow, 5, 1},
      {"longer than its column", "Name,Age\r\nIvan,12\r\nPetrov,7\r\n", true,
       ContentProblem::ValueTooLong, 3, 6},
      {"longer, quoted", "Name,Age\r\nIvan,\"1\"\"34\"\r\n", true, ContentProblem::ValueTooLong, 2,
       11},
      {"a name that differs", "Name,Years\r\n", true, ContentProblem::NameDiffers, 1, 6},
      {"a field fewer", "Name\r\nIvan\r\n", true, ContentProblem::FieldCountDiffers, 1, 5},
      {"a field more", "Name,Age,City\r\n", true, ContentProblem::FieldCountDiffers, 1, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::Converted converted =
        fromCsv(c.csv, TableKind::Database, c.withLike ? &like : nullptr);
    ASSERT_TRUE(converted.result.has_value());
    EXPECT_EQ(converted.result->problem, c.problem);
    EXPECT_EQ(converted.result->line, c.line);
    EXPECT_EQ(converted.result->column, c.column);
  }
}

// Tables as the text conversion makes them of generated text tables, with values that need
// quotes.
class TableGenerator {
 public:
  explicit TableGenerator(std::uint32_t seed) : random_(seed) {}

  // `filled`: every column's name fills its width, so that the widths pass finds them.
  std::string text(bool filled) {
    const int fieldCount = chance(20) ? number(1, MaxFields) : number(1, 10);
    std::vector<int> widths;
    for (int field = 0; field < fieldCount; ++field)
      widths.push_back(chance(8) ? 0 : chance(8) ? number(13, MaxStoredWidth) : number(1, 12));
    std::string text;
    for (int width : widths) {
      std::string name = word(filled ? width : number(0, width));
      if (filled && width > 0) name.back() = 'N';
      text += padded(name, width) + "|";
    }
    text += "\r\n\r\n";
    const int recordCount = chance(10) ? number(200, 2000) : number(0, 6);
    for (int record = 0; record < recordCount; ++record) {
      for (int width : widths) text += padded(word(number(0, width)), width) + " ";
      text += "\r\n";
    }
    return text;
  }

 private:
  int number(int low, int high) { return std::uniform_int_distribution(low, high)(random_); }
  bool chance(int oneIn) { return number(1, oneIn) == 1; }
  std::string word(int length) {
    static const std::string Plain = "ab ,\"";
    std::string word;
    for (int i = 0; i < length; ++i)
      word += chance(3) ? static_cast<char>(number(0x80, 0xF9))
                        : Plain[static_cast<std::size_t>(number(0, 4))];
    return word;
  }
  static std::string padded(std::string text, int width) {
    text.resize(static_cast<std::size_t>(width), ' ');
    return text;
  }
  std::mt19937 random_;
};

TEST(CsvRoundTrip, SameDatabaseAsThroughTheText) {
  TableGenerator generator(20261225);
  for (int table = 0; table < 300; ++table) {
    const bool filled = table % 2 == 0;
    const testing::Converted original = textToBinary(generator.text(filled), TableKind::Database);
    ASSERT_FALSE(original.result.has_value());
    SCOPED_TRACE("table " + std::to_string(table) + ": " + original.bytes.substr(0, 120));
    const std::string throughText =
        textToBinary(binaryToText(original.bytes, TableKind::Database).bytes, TableKind::Database)
            .bytes;
    const testing::Converted csv = toCsv(original.bytes, TableKind::Database);
    ASSERT_FALSE(csv.result.has_value());
    const TableColumns like = columnsOf(original.bytes);
    const testing::Converted withLike = fromCsv(csv.bytes, TableKind::Database, &like);
    ASSERT_FALSE(withLike.result.has_value())
        << static_cast<int>(withLike.result->problem) << " " << withLike.result->line << ":"
        << withLike.result->column;
    EXPECT_EQ(withLike.bytes, throughText);
    if (filled) {
      const testing::Converted measured = fromCsv(csv.bytes, TableKind::Database);
      ASSERT_FALSE(measured.result.has_value());
      EXPECT_EQ(measured.bytes, throughText);
    }
  }
}

}  // namespace
}  // namespace tc
