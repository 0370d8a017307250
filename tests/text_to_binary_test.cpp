// Text tables converted to database and pattern files: header cells, record lines, the file's
// end, refusals, line-end styles, and independence from how the reads are cut.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/conversion_helpers.h"

namespace tc {
namespace {

using namespace std::string_literals;
using testing::textToBinary;

const TableKind Database = TableKind::Database;
const TableKind Pattern = TableKind::Pattern;
const std::vector<std::size_t> PieceSizes = {0, 1, 3};

// The descriptors of 'Name |Age|': Name of width 5, Age of width 3.
const std::string NameAgeCells =
    "\x05\x04"  // width 5, name length 4
    "Name"      // name
    "\xFE"      // descriptor separator
    "\x03\x03"  // width 3, name length 3
    "Age";      // name

const std::string NameAge = NameAgeCells + "\xFD";  // header end
const std::string NameAgeDatabase = "DBF" + NameAge;

const std::string RecordStart = "\xFA\xFC";          // record mark, field mark
const std::string Mark = "\xFC";                     // field mark
const std::string Ending = "\xFC\xFB\xFF\xFF\xFF"s;  // field mark, end mark, trailer fill
const std::string LeftBehind = "\xFB";               // end mark left behind the trailer fill

void expectConverted(const std::string& text, TableKind kind, const std::string& expected) {
  testing::expectConverted(testing::Direction::TextToBinary, text, kind, expected);
}

struct Case {
  const char* name;
  std::string text;
  std::string expected;
};

TEST(TextToBinary, ConvertsTheWorkedExample) {
  const std::string text = "Name |Age|\r\n\r\nIvan  12 \r\nPetr  7\r\n";
  expectConverted(text, Database,
                  "DBF"              // signature
                  "\x05\x04"         // width 5, name length 4
                  "Name"             // name
                  "\xFE"             // descriptor separator
                  "\x03\x03"         // width 3, name length 3
                  "Age"              // name
                  "\xFD"             // header end
                  "\xFA\xFC"         // record mark, field mark
                  "Ivan "            // Name value
                  "\xFC"             // field mark
                  "12 "              // Age value
                  "\xFC\xFC"         // closing field mark, doubled
                  "\xFA\xFC"         // record mark, field mark
                  "Petr "            // Name value
                  "\xFC"             // field mark
                  "7  "              // Age value, padded
                  "\xFC\xFB"         // field mark, end mark
                  "\xFF\xFF\xFF"s);  // trailer fill
}

TEST(TextToBinary, WritesAPatternFileFromTheHeaderAlone) {
  const std::string expected = "PBF" + NameAge;  // 16 bytes
  for (const char* text : {"Name |Age|", "Name |Age|\r\n", "Name |Age|\r\nIvan  12 \xFC\r\n"}) {
    SCOPED_TRACE(text);
    expectConverted(text, Pattern, expected);
  }
}

TEST(TextToBinary, ConvertsHeaderCells) {
  const std::vector<Case> cases = {
      {"spaces only", "   |", "\x03\x00"s},  // width 3, name length 0
      {"trailing spaces leave the name, leading ones stay", "  Code  |",
       "\x08\x06  Code"},  // width 8, name length 6, name
      {"empty middle cell", "A||B|",
       "\x01\x01"  // width 1, name length 1
       "A"         // name
       "\xFE"      // descriptor separator
       "\x00\x00"  // width 0, name length 0
       "\xFE"      // descriptor separator
       "\x01\x01"  // width 1, name length 1
       "B"s},      // name
      {"control bytes in and before cells are skipped", "\r\n\x01Na\tme |Ag\r\ne|\r\n",
       NameAgeCells},
      {"any control byte after a bar closes the header", "A|\tB|",
       "\x01\x01"  // width 1, name length 1
       "A"},       // name
      {"code page 866 name", "\x88\xAC\xEF\xF9|",
       "\x04\x04\x88\xAC\xEF\xF9"},  // width 4, name length 4, name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectConverted(c.text, Pattern, "PBF" + c.expected + "\xFD");  // header end
  }
}

TEST(TextToBinary, AcceptsTheWidestCellAndTheMostCells) {
  expectConverted(std::string(248, 'w') + "|", Pattern,
                  "PBF\xF8\xF8" + std::string(248, 'w') + "\xFD");  // width 248, length 248
  std::string descriptors;
  for (int cell = 0; cell < MaxFields; ++cell) descriptors += "\x00\x00\xFE"s;  // empty cells
  descriptors.back() = '\xFD';
  expectConverted(std::string(249, '|'), Pattern, "PBF" + descriptors);
}

TEST(TextToBinary, ConvertsRecords) {
  // 'A||B|' and '|Name |'.
  const std::string aBarBar =
      "DBF"       // signature
      "\x01\x01"  // width 1, name length 1
      "A"         // name
      "\xFE"      // descriptor separator
      "\x00\x00"  // width 0, name length 0
      "\xFE"      // descriptor separator
      "\x01\x01"  // width 1, name length 1
      "B"         // name
      "\xFD"s;    // header end
  const std::string firstWidthZero =
      "DBF"       // signature
      "\x00\x00"  // width 0, name length 0
      "\xFE"      // descriptor separator
      "\x05\x04"  // width 5, name length 4
      "Name"      // name
      "\xFD"s;    // header end

  const std::string Ivan = "\x88\xA2\xA0\xAD";  // in code page 866
  const std::vector<Case> cases = {
      {"short value padded, missing field filled", "Name |Age|\r\nIvan\r\n",
       NameAgeDatabase + RecordStart + "Ivan " + Mark + "   " + Ending},
      {"text behind the last column dropped", "Name |Age|\r\nIvan  12 xyz\r\n",
       NameAgeDatabase + RecordStart + "Ivan " + Mark + "12 " + Ending + LeftBehind},
      {"byte in the separator place dropped", "Name |Age|\r\nIvanX12 \r\n",
       NameAgeDatabase + RecordStart + "IvanX" + Mark + "2  " + Ending},
      {"empty lines make no records", "Name |Age|\r\nIvan\r\n\r\n\r\nPetr  7\r\n",
       NameAgeDatabase + RecordStart + "Ivan " + Mark + "   " + Mark + RecordStart + "Petr " +
           Mark + "7  " + Ending},
      {"tab inside a field ends the record", "Name |Age|\r\nIvan\t12 x\r\n",
       NameAgeDatabase + RecordStart + "Ivan " + Mark + "   " + Mark + RecordStart + "12 x " +
           Mark + "   " + Ending},
      {"last line ends inside a value", "Name |Age|\r\nIvan  1",
       NameAgeDatabase + RecordStart + "Ivan " + Mark + "1" + Ending},
      {"width-0 column in the middle", "A||B|\r\nx\r\ny\r\n",
       aBarBar + RecordStart + "x" + Mark + Mark + " " + Mark + RecordStart + "y" + Mark + Mark +
           " " + Ending},
      {"line's first byte is the separator of a width-0 first column", "|Name |\r\n Ivan    \r\n",
       firstWidthZero + RecordStart + Mark + "Ivan " + Ending + LeftBehind},
      {"marker bytes in dropped places", "Name |Age|\r\nIvan \xFCxy \xFF\xFC\r\n",
       NameAgeDatabase + RecordStart + "Ivan " + Mark + "xy " + Ending + LeftBehind},
      {"code page 866 values", "Name |Age|\n" + Ivan + "  \xF9\n",
       NameAgeDatabase + RecordStart + Ivan + " " + Mark + "\xF9  " + Ending},
      {"wide value cut short by a line end", std::string(20, 'w') + "|\r\nabcdefghijk\r\n",
       "DBF\x14\x14" + std::string(20, 'w') + "\xFD"  // width 20, name length 20, name, header end
           + RecordStart + "abcdefghijk" + std::string(9, ' ') + Ending},
      {"header alone", "Name |Age|\r\n", NameAgeDatabase},
      {"header and empty lines", "Name |Age|\r\n\r\n\r\n", NameAgeDatabase},
      {"header without line end", "Name |Age|", NameAgeDatabase},
      // No value byte: the record's opening marks stand for its value, so that the file's
      // end, laid over the marks behind them, keeps it.
      {"only width-0 columns: the record kept", "||\r\nabc\r\n",
       "DBF"                              // signature
       "\x00\x00"                         // width 0, name length 0
       "\xFE"                             // descriptor separator
       "\x00\x00"                         // width 0, name length 0
       "\xFD"                             // header end
       "\xFA\xFC"                         // the record
       "\xFC\xFB\xFF\xFF\xFF\xFC\xFB"s},  // the end over its other marks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectConverted(c.text, Database, c.expected);
  }
}

struct Refusal {
  const char* name;
  std::string text;
  ContentProblem problem;
  std::uint64_t line;
  std::uint64_t column;
  std::uint8_t byte = 0;
};

std::string cells(int count) {
  std::string text;
  for (int cell = 0; cell < count; ++cell) text += "x|";
  return text;
}

TEST(TextToBinary, RefusesWhatCannotBeStored) {
  using enum ContentProblem;
  const std::vector<Refusal> refusals = {
      {"marker byte in a name", "Na\xFCme|", UnstorableByte, 1, 3, 0xFC},
      {"marker byte in a name on a later line", "\r\nAB\xFA|", UnstorableByte, 2, 3, 0xFA},
      {"marker byte in a value", "Name |Age|\r\nIvan  12 \r\nPe\xFCr\r\n", UnstorableByte, 3, 3,
       0xFC},
      {"marker byte deep in a wide value", std::string(20, 'w') + "|\r\nabcdefghijkl\xFA",
       UnstorableByte, 2, 13, 0xFA},
      {"marker byte in the last column", "Name |Age|\r\nIvan  1\xFF", UnstorableByte, 2, 8, 0xFF},
      {"lone and paired line ends counted", "A|\r\n\n\rx\r\n\xFC", UnstorableByte, 5, 1, 0xFC},
      {"cell of 249 bytes", std::string(249, 'w') + "|", CellTooWide, 1, 1},
      {"wide cell found at its first byte", "A|" + std::string(249, 'w') + "|", CellTooWide, 1, 3},
      // A cell that is only too wide for running on over the line end: the missing "|" is
      // told, wherever the cell comes to 249 bytes, as when the input ends first.
      {"wide cell run on over the line end", "A|" + std::string(248, 'w') + "\r\nw|",
       HeaderUnterminated, 1, 251},
      {"cells run on to too many", "A|B\r\n" + cells(248) + "y|", HeaderUnterminated, 1, 4},
      {"250th cell", cells(249) + "y|", TooManyCells, 1, 499},
      {"empty input", "", HeaderUnterminated, 1, 1},
      {"control bytes only", "\r\n\x01\r\n", HeaderUnterminated, 3, 1},
      {"no bar: the line end", "ab\r\ncd", HeaderUnterminated, 1, 3},
      {"last cell without its bar", "Name |Age", HeaderUnterminated, 1, 10},
      {"last cell without its bar, lines behind", "Name |Age\r\n\r\nIvan  12\r\n",
       HeaderUnterminated, 1, 10},
      {"space behind the last bar", "Name |Age| \r\n\r\nIvan  12\r\n", HeaderUnterminated, 1, 11},
      {"spaces behind the last bar at the end", "Name |Age|  ", HeaderUnterminated, 1, 11},
      {"text behind the last bar", "Name |Age| x\r\nIvan\r\n", HeaderUnterminated, 1, 13},
      {"header after empty lines", "\r\n\nName |Age| \r\nx", HeaderUnterminated, 3, 11},
      {"lone CR at the end", "ab\r", HeaderUnterminated, 1, 3},
      {"LF then CR at the end", "ab\n\r", HeaderUnterminated, 1, 3},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    for (std::size_t pieceSize : PieceSizes) {
      SCOPED_TRACE("piece size " + std::to_string(pieceSize));
      testing::Converted converted = textToBinary(r.text, Database, pieceSize);
      ASSERT_TRUE(converted.result.has_value());
      EXPECT_EQ(converted.result->problem, r.problem);
      EXPECT_EQ(converted.result->line, r.line);
      EXPECT_EQ(converted.result->column, r.column);
      if (r.problem == UnstorableByte) {
        EXPECT_EQ(converted.result->byte, r.byte);
      }
    }
  }
}

std::string withLineEnds(std::string text, const std::string& lineEnd) {
  for (std::size_t at = text.find("\r\n"); at != std::string::npos;
       at = text.find("\r\n", at + lineEnd.size()))
    text.replace(at, 2, lineEnd);
  return text;
}

TEST(TextToBinary, LoneLineEndsActLikeCrLf) {
  const std::vector<std::string> texts = {
      "Name |Age|\r\n\r\nIvan  12 \r\nPetr  7\r\n",
      "Name |Age|\r\nIvan  12 xyz\r\n\r\nPetr\r\n",
      "Name |Age|\r\nIvan\t12 x\r\n",
      "A||B|\r\nx\r\ny\r\n",
      "|Name |\r\n Ivan    \r\n",
      "Name |Age|\r\n\r\nIvan  12 \r\nPe\xFCr\r\n",
  };
  for (const std::string& crLf : texts) {
    SCOPED_TRACE(crLf);
    const testing::Converted expected = textToBinary(crLf, Database);
    for (const char* lineEnd : {"\n", "\r"}) {
      for (std::size_t pieceSize : PieceSizes) {
        SCOPED_TRACE("piece size " + std::to_string(pieceSize));
        testing::Converted converted =
            textToBinary(withLineEnds(crLf, lineEnd), Database, pieceSize);
        EXPECT_EQ(converted.bytes, expected.bytes);
        ASSERT_EQ(converted.result.has_value(), expected.result.has_value());
        if (expected.result) {
          EXPECT_EQ(converted.result->line, expected.result->line);
          EXPECT_EQ(converted.result->column, expected.result->column);
        }
      }
    }
  }
}

}  // namespace
}  // namespace tc
