// Database and pattern files converted to text tables: the header line, record lines, damaged
// and truncated input, and independence from how the reads are cut.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/conversion_helpers.h"

namespace tc {
namespace {

using namespace std::string_literals;
using testing::binaryToText;

// Two fields, Name of width 5 and Age of width 3.
const std::string NameAgeHeader =
    "DBF"       // signature
    "\x05\x04"  // width 5, name length 4
    "Name"      // name
    "\xFE"      // descriptor separator
    "\x03\x03"  // width 3, name length 3
    "Age"       // name
    "\xFD"s;    // header end
const std::string NameAgeHeaderText = "Name |Age|\r\n\r\n";

const std::string WorkedExample = NameAgeHeader +
                                  "\xFA"            // record mark
                                  "\xFC"            // field mark
                                  "Ivan "           // Name value
                                  "\xFC"            // field mark
                                  "12 "             // Age value
                                  "\xFC\xFC"        // two field marks behind the last field
                                  "\xFA"            // record mark
                                  "\xFC"            // field mark
                                  "Petr "           // Name value
                                  "\xFC"            // field mark
                                  "7  "             // Age value
                                  "\xFC"            // field mark behind the last field
                                  "\xFB"            // end mark
                                  "\xFF\xFF\xFF"s;  // trailer fill

void expectText(const std::string& input, TableKind kind, const std::string& expected) {
  testing::expectConverted(testing::Direction::BinaryToText, input, kind, expected);
}

struct Case {
  const char* name;
  std::string input;
  TableKind kind;
  std::string expected;
};

TEST(BinaryToText, ConvertsEachCase) {
  const TableKind Database = TableKind::Database;
  const TableKind Pattern = TableKind::Pattern;
  const std::vector<Case> cases = {
      {"worked example", WorkedExample, Database,
       NameAgeHeaderText + "Ivan  12    \r\nPetr  7     "},
      {"worked example as pattern", WorkedExample, Pattern, NameAgeHeaderText},
      {"input ends after the header", NameAgeHeader, Database, NameAgeHeaderText},
      {"pattern file read as database", std::string("P") + NameAgeHeader.substr(1), Database,
       NameAgeHeaderText},
      {"end mark right after the header", NameAgeHeader + "\xFB\xFF"s, Database, NameAgeHeaderText},
      {"short name padded, next descriptor follows",
       "DBF"       // signature
       "\x03\x02"  // width 3, name length 2
       "AB"        // name
       "\xFE"      // separator within the width
       "\x01\x01"  // width 1, name length 1
       "C"         // name
       "\xFD"s,    // header end after the full name
       Pattern, "AB |C|\r\n\r\n"},
      {"name longer than the width widens the column",
       "DBF"       // signature
       "\x02\x04"  // width 2, name length 4
       "Code"      // name
       "\xFD"s,    // header end
       Database, "Code|\r\n\r\n"},
      {"width 0 still takes its separator",
       "DBF"       // signature
       "\x00\x00"  // width 0, name length 0
       "\xFE"      // separator
       "\x01\x01"  // width 1, name length 1
       "X"         // name
       "\xFD"s,    // header end
       Pattern, "|X|\r\n\r\n"},
      {"record mark cuts a value short",
       NameAgeHeader + "\xFA"    // record mark
                       "\xFC"    // field mark
                       "Iv"      // part of a Name value
                       "\xFA"s,  // record mark
       Database, NameAgeHeaderText + "Iv\r\n"},
      {"field mark cuts a value short and opens the next",
       NameAgeHeader + "\xFA"    // record mark
                       "\xFC"    // field mark
                       "Iv"      // part of a Name value
                       "\xFC"    // field mark
                       "7"       // part of an Age value
                       "\xFB"s,  // end mark
       Database, NameAgeHeaderText + "Iv    7 "},
      {"record ends after a field mark behind the last field",
       NameAgeHeader + "\xFA"    // record mark
                       "\xFC"    // field mark
                       "Ivan "   // Name value
                       "\xFC"    // field mark
                       "12 "     // Age value
                       "\xFC"    // field mark behind the last field
                       "\xFA"s,  // record mark
       Database, NameAgeHeaderText + "Ivan  12   \r\n"},
      {"end mark after a width-0 column keeps the trailer out",
       "DBF"             // signature
       "\x01\x01"        // width 1, name length 1
       "x"               // name
       "\xFE"            // separator
       "\x00\x00"        // width 0, name length 0
       "\xFE"            // separator
       "\x01\x01"        // width 1, name length 1
       "x"               // name
       "\xFD"            // header end
       "\xFA"            // record mark
       "\xFC"            // field mark
       "a"               // first value
       "\xFC"            // field mark of the width-0 column
       "\xFB"            // end mark
       "\xFF\xFF\xFF"s,  // trailer fill
       Database, "x||x|\r\n\r\na   "},
      {"truncated after a width byte", "DBF\x05"s, Database, ""},
      {"truncated inside a name", NameAgeHeader.substr(0, 7), Database, "Na"},
      {"truncated before the separator of a full name", NameAgeHeader.substr(0, 9), Database,
       "Name"},
      {"truncated after a separator", NameAgeHeader.substr(0, 10), Database, "Name |"},
      {"truncated after the first record mark", NameAgeHeader + "\xFA"s, Database,
       NameAgeHeaderText},
      {"truncated after a field mark", WorkedExample.substr(0, NameAgeHeader.size() + 2), Database,
       NameAgeHeaderText},
      {"truncated inside a value", WorkedExample.substr(0, NameAgeHeader.size() + 4), Database,
       NameAgeHeaderText + "Iv"},
      {"truncated after a full value's field mark",
       WorkedExample.substr(0, NameAgeHeader.size() + 8), Database, NameAgeHeaderText + "Ivan  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectText(c.input, c.kind, c.expected);
  }
}

TEST(BinaryToText, PassesHighBytesThroughUnchanged) {
  std::string value;
  for (int byte = 0x80; byte <= 0xF9; ++byte) value += static_cast<char>(byte);
  value += "\xFD\xFE\xFF";                  // marker values that do not end a value
  const std::string name = "\x88\xAC\xEF";  // a code page 866 name
  const std::string input = "DBF" + std::string{static_cast<char>(value.size()), '\x03'} + name +
                            "\xFD"             // header end
                            "\xFA\xFC"s        // record mark, field mark
                            + value + "\xFB";  // a full value, end mark
  const std::string spaces = "  ";             // the full value's, then the end mark's
  expectText(input, TableKind::Database,
             name + std::string(value.size() - name.size(), ' ') + "|\r\n\r\n" + value + spaces);
}

TEST(BinaryToText, FieldsBehindTheHeaderReadAsWidthZero) {
  const std::string input = NameAgeHeader +
                            "\xFA"                      // record mark
                            "\xFC"                      // field mark
                            "Ivan "                     // Name value
                            "\xFC"                      // field mark
                            "12 "s                      // Age value
                            + std::string(300, '\xFC')  // field marks far behind the header
                            + "\xFA";                   // record mark
  expectText(input, TableKind::Database,
             NameAgeHeaderText + "Ivan  12  " + std::string(300, ' ') + "\r\n");
}

TEST(BinaryToText, PadsWidestColumnsExactly) {
  std::string input = "DBF";
  std::string header;
  std::string record;
  for (int width = 250; width <= 254; ++width) {
    input += std::string{static_cast<char>(width), '\x01'} +
             "w\xFE";  // width, name length 1, name, separator
    header += 'w';
    header += std::string(width - 1, ' ') + "|";
  }
  const std::string longName(255, 'n');
  input += "\x01\xFF" + longName + "\xFD";  // width 1 widened by name length 255, header end
  header += longName + "|";
  input += "\xFA";  // record mark
  for (int width = 250; width <= 254; ++width) {
    input += "\xFCv";  // field mark, one value byte
    record += 'v';
    record += std::string(width, ' ');
  }
  input += "\xFC\xFC\xFB";  // field mark, the width-255 value cut short at once, end mark
  record += std::string(256, ' ') + "  ";  // then the field behind the last, the end mark's space
  expectText(input, TableKind::Database, header + "\r\n\r\n" + record);
}

std::string emptyDescriptors(int count, char lastSeparator) {
  std::string input = "DBF";
  for (int i = 0; i < count; ++i) input += "\x00\x00\xFE"s;  // width 0, length 0, separator
  input.back() = lastSeparator;
  return input;
}

TEST(BinaryToText, AcceptsAtMost249Descriptors) {
  expectText(emptyDescriptors(249, '\xFD'), TableKind::Database,
             std::string(249, '|') + "\r\n\r\n");
  expectText(emptyDescriptors(249, '\xFE'), TableKind::Database, std::string(249, '|'));
  const std::string input = emptyDescriptors(249, '\xFE') + "\x00"s;  // a 250th width byte
  for (std::size_t pieceSize : {0, 1, 3}) {
    SCOPED_TRACE("piece size " + std::to_string(pieceSize));
    testing::Converted converted = binaryToText(input, TableKind::Pattern, pieceSize);
    ASSERT_TRUE(converted.result.has_value());
    EXPECT_EQ(converted.result->problem, ContentProblem::TooManyFields);
    EXPECT_EQ(converted.result->byteOffset, 3u + 249u * 3u);
  }
}

TEST(BinaryToText, ReadErrorEndsTheConversion) {
  const std::size_t failAt = WorkedExample.find("Petr") + 2;
  MemoryInputFile in(WorkedExample, 4, failAt);
  MemoryOutputFile out;
  FileErrorLatch latch;
  ByteReader reader(in, latch, "in");
  ByteWriter writer(out, latch, "out");
  for (std::size_t i = 0; i < SignatureSize; ++i) {
    ASSERT_FALSE(reader.atEnd());
    reader.get();
  }

  EXPECT_FALSE(convertBinaryToText(reader, writer, TableKind::Database).has_value());
  ASSERT_TRUE(latch.isSet());
  EXPECT_EQ(latch.error()->code, EIO);
  EXPECT_EQ(latch.error()->path, "in");
  EXPECT_EQ(writer.written(),
            binaryToText(WorkedExample.substr(0, failAt), TableKind::Database).bytes.size());
}

}  // namespace
}  // namespace tc
