// The record walk's text and CSV against the plain reference reading: the reference on the
// layout's own examples, then every path of the product (whole records copied, fields inside
// the buffer, the input's last bytes) on hand-made, generated and damaged tables; and the
// CSV rows against the trimmed columns of the text lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench/table_generator.h"
#include "convert/csv_conversions.h"
#include "convert/json_conversion.h"
#include "tests/memory_conversion.h"
#include "tests/reference_binary_to_text.h"

namespace tc {
namespace {

using namespace std::string_literals;

const std::string NameAge =
    "DBF\x05\x04Name\xFE\x03\x03"
    "Age\xFD"s;
const std::string Example = NameAge +
                            "\xFA\xFCIvan \xFC"
                            "12 \xFC\xFC\xFA\xFCPetr \xFC"
                            "7  \xFC\xFB\xFF\xFF\xFF"s;

std::string csvByProduct(const std::string& file, TableKind kind, std::size_t piece,
                         std::size_t buffer, char separator) {
  MemoryInputFile in(file, piece);
  MemoryOutputFile out;
  FileErrorLatch latch;
  ByteReader reader(in, latch, "in", buffer);
  ByteWriter writer(out, latch, "out", buffer);
  for (std::size_t i = 0; i < SignatureSize && !reader.atEnd(); ++i) reader.get();
  const ConversionResult result =
      convertBinaryToCsv(reader, writer, kind, nullptr, static_cast<std::uint8_t>(separator));
  writer.flush();
  return result ? "refused" : out.bytes();
}

std::string jsonByProduct(const std::string& file, TableKind kind, std::size_t piece,
                          std::size_t buffer) {
  MemoryInputFile in(file, piece);
  MemoryOutputFile out;
  FileErrorLatch latch;
  ByteReader reader(in, latch, "in", buffer);
  ByteWriter writer(out, latch, "out", buffer);
  for (std::size_t i = 0; i < SignatureSize && !reader.atEnd(); ++i) reader.get();
  const ConversionResult result = convertBinaryToJson(reader, writer, kind, CodePage::Cp866);
  writer.flush();
  return result ? "refused" : out.bytes();
}

// The JSON of the reference's rows, where every name and value is plain ASCII that JSON
// takes as it stands; nothing else.
std::optional<std::string> plainJson(const reference::BinaryReading& reading, TableKind kind) {
  auto plain = [](const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c >= ' ' && c < 0x7F && c != '"' && c != '\\'; });
  };
  if (!std::all_of(reading.names.begin(), reading.names.end(), plain)) return std::nullopt;
  std::string json;
  if (kind == TableKind::Pattern) return std::nullopt;
  for (const auto& row : reading.rows) {
    if (!std::all_of(row.begin(), row.end(), plain)) return std::nullopt;
    for (std::size_t field = 0; field < row.size(); ++field)
      json += (field == 0 ? "{\"" : ",\"") + reading.names[field] + "\":\"" + row[field] + "\"";
    json += "}\n";
  }
  return json;
}

// Every way the product may take the file: whole reads (the whole-record copy and the fields
// inside the buffer), reads of one and of five bytes, and buffers too small for a field (the
// input's last bytes, one field at a time).
void expectAsReference(const std::string& file) {
  for (TableKind kind : {TableKind::Database, TableKind::Pattern}) {
    const reference::BinaryReading expected =
        reference::readBinary(file.substr(SignatureSize), kind);
    struct Way {
      std::size_t piece, buffer;
    };
    for (const Way way : {Way{0, StreamBufferSize}, Way{1, StreamBufferSize}, Way{5, 64},
                          Way{0, 300}, Way{7, 4096}}) {
      SCOPED_TRACE(::testing::Message() << "pieces " << way.piece << " buffer " << way.buffer
                                        << (kind == TableKind::Pattern ? " pattern" : ""));
      const testing::Converted text = testing::convert(testing::Direction::BinaryToText, file, kind,
                                                       way.piece, nullptr, way.buffer);
      EXPECT_EQ(text.result.has_value(), expected.refused);
      if (!expected.refused) {
        ASSERT_EQ(text.bytes, expected.text);
      }
      const std::string json = jsonByProduct(file, kind, way.piece, way.buffer);
      EXPECT_EQ(json, jsonByProduct(file, kind, 0, StreamBufferSize));
      if (const std::optional<std::string> plain = plainJson(expected, kind);
          plain && !expected.refused) {
        EXPECT_EQ(json, *plain);
      }
      for (char separator : {',', ';', '\t'}) {
        ASSERT_EQ(csvByProduct(file, kind, way.piece, way.buffer, separator),
                  expected.refused ? "refused" : reference::csvOf(expected, separator));
      }
    }
  }
}

TEST(ReferenceReading, ReadsTheLayoutsExamples) {
  const reference::BinaryReading example =
      reference::readBinary(Example.substr(3), TableKind::Database);
  EXPECT_EQ(example.text, "Name |Age|\r\n\r\nIvan  12    \r\nPetr  7     ");
  EXPECT_EQ(reference::csvOf(example, ','), "Name,Age\r\nIvan,12\r\nPetr,7\r\n");
  EXPECT_FALSE(example.headerCut || example.recordsCut);
  EXPECT_EQ(reference::trimmedColumns(example.text), example.rows);
  struct Case {
    const char* what;
    std::string file;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"a name one shorter than its width",
       "\x03\x02"
       "AB\xFE\x01\x01X\xFD",
       "AB |X|\r\n\r\n"},
      {"a name longer than its width",
       "\x02\x04"
       "Code\xFD",
       "Code|\r\n\r\n"},
      {"width 0 and name length 0", "\x00\x00\xFE\x01\x01X\xFD"s, "|X|\r\n\r\n"},
      {"a value cut short by a RecordMark", NameAge.substr(3) + "\xFA\xFCIv\xFA",
       "Name |Age|\r\n\r\nIv\r\n"},
      {"a record closed by a single FieldMark",
       NameAge.substr(3) + "\xFA\xFCIvan \xFC"
                           "12 \xFC\xFA",
       "Name |Age|\r\n\r\nIvan  12   \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(reference::readBinary(c.file, TableKind::Database).text, c.text);
  }
}

// The drifts of the CSV writer from the text, each a file whose CSV once differed from the
// columns of its text lines.
TEST(ReferenceWalk, TextAndCsvOfDamagedTables) {
  const std::vector<std::string> files = {
      Example,
      "DBF\x01\x01"
      "A\xFD\xFA\xFB\xFF\xFF\xFF"s,  // a record of the EndMark alone
      "DBF\x03\x01"
      "A\xFE\x00\x00"s,  // cut inside a width-0 descriptor
      "DBF\x03\x01"
      "A\xFE\x02\x02"
      "B"s,  // cut inside a name
      "DBF\x01\x01"
      "A\xFE\x00\x00\xFE\x00\x00\xFD\xFA\xFCx\xFC\xFC\xFC\xFC\xFA\xFCy\xFC\xFB"s,
      NameAge +
          "\xFA\xFCIvan \xFA\xFA\xFA\xFC\xFA\xFCPetr \xFC"
          "7  \xFCzz\xFC\xFC\xFB",
      NameAge + "\xFA\xFC\xFC\xFA\xFC\xFA\xFC Iv\"a,n;\t\xFC\xFC\xFB",
      NameAge +
          "\xFA\xFCIvan \xFC"
          "1",                                 // cut inside a value
      NameAge + "\xFA",                        // cut behind the first RecordMark
      NameAge + "\xFB",                        // no records
      "DBF\x00\x00\xFD\xFA\xFA\xFC\xFC\xFB"s,  // one field of width 0
  };
  for (const std::string& file : files) {
    SCOPED_TRACE(::testing::PrintToString(file));
    expectAsReference(file);
  }
}

// Tables as the converter writes them, of every database shape, whole and with a mark put in
// at random places: runs of records copied whole, then declined, then taken again.
TEST(ReferenceWalk, GeneratedAndDamagedTables) {
  std::mt19937 random(27);
  for (const bench::ShapeInfo& info : bench::allShapes()) {
    if (info.text) continue;
    SCOPED_TRACE(std::string(info.name));
    bench::StringSink sink;
    bench::generateSized(info.shape, 40000, 1, sink);
    expectAsReference(sink.bytes);
    std::string damaged = sink.bytes;
    for (int i = 0; i < 40; ++i) {
      const auto at = std::uniform_int_distribution<std::size_t>(30, damaged.size() - 1)(random);
      damaged[at] = "\xFA\xFB\xFC\x01 \",;|\xFD"[std::uniform_int_distribution<int>(0, 10)(random)];
    }
    expectAsReference(damaged.substr(0, damaged.size() - 7));
  }
}

// What a CSV row holds is what the text reader takes from that record's line.
TEST(ReferenceWalk, CsvRowsAreTheTrimmedColumnsOfTheTextLines) {
  std::mt19937 random(26);
  for (int table = 0; table < 300; ++table) {
    std::string file = "DBF";
    const int fields = std::uniform_int_distribution(1, 5)(random);
    for (int field = 0; field < fields; ++field) {
      const int width = std::uniform_int_distribution(0, 6)(random);
      file += static_cast<char>(width);
      file += static_cast<char>(1);
      file += static_cast<char>('A' + field);
      file += field + 1 < fields ? '\xFE' : '\xFD';
    }
    const int bytes = std::uniform_int_distribution(0, 60)(random);
    for (int i = 0; i < bytes; ++i)
      file += "\xFA\xFC\xFC\xFC\xFB ab,\""[std::uniform_int_distribution(0, 9)(random)];
    if (random() % 2 == 0) file += "\xFC\xFB\xFF\xFF\xFF";
    SCOPED_TRACE(::testing::PrintToString(file));
    const reference::BinaryReading reading =
        reference::readBinary(file.substr(3), TableKind::Database);
    if (!reading.textCannotHoldIt) {
      EXPECT_EQ(reference::trimmedColumns(reading.text), reading.rows);
    }
    expectAsReference(file);
  }
}

}  // namespace
}  // namespace tc
