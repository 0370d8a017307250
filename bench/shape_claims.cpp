// Holds the facts of a generated table against what its shape claims, and tells them in a
// line for the benchmark's log.
#include "bench/shape_claims.h"

#include <algorithm>
#include <cstdio>

#include "formats/table_format.h"

namespace tc::bench {
namespace {

// Turns counted facts into verdicts: the check functions return one text for each claim that does
// not hold, and an empty list when the table is as its shape says; the describe functions put
// facts into a line without judging them. Claims common to the shapes are mixed with those of
// groups, such as the shapes written as /dt writes them, and of single shapes. No check stops at
// the first miss, so one call lists the misses together. Nothing is kept between calls.
bool asWrittenFamily(Shape shape) {
  return shape == Shape::AsWritten || shape == Shape::LfLineEnds || shape == Shape::NarrowColumn ||
         shape == Shape::ManyColumns || shape == Shape::WideColumns || shape == Shape::Cyrillic;
}

// A whole of zero gives 0.0% instead of a division by zero, as for the closed records of a table
// with a single record.
std::string percent(std::uint64_t part, std::uint64_t whole) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f%%",
                whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole));
  return text;
}

// The claim is worded as what should be true, since the benchmark prints it behind NOT AS CLAIMED.
void expect(std::vector<std::string>& problems, bool holds, const std::string& claim) {
  if (!holds) problems.push_back(claim);
}

}  // namespace

std::vector<std::string> checkText(Shape shape, const TextFacts& facts) {
  std::vector<std::string> problems;
  const std::uint64_t lines = facts.lines;
  expect(problems, facts.header, "a header line of cells each ended by a bar");
  expect(problems, lines > 0, "record lines");
  expect(problems, facts.refusedBytes == 0, "no markers or control bytes in lines");
  expect(problems, facts.longer == 0, "no line longer than the row");
  std::vector<std::uint8_t> widths;
  for (const Column& column : columnsOf(shape)) widths.push_back(column.width);
  // Compared in number and order, so a column that is missing, added or moved fails here.
  expect(problems, facts.widths == widths, "the columns of the shape");
  if (shape == Shape::Cyrillic) {
    expect(problems, facts.headerHighBytes > 0, "code page 866 names");
    expect(problems, facts.highBytes == facts.valueBytes, "code page 866 letters in all values");
  } else {
    expect(problems, facts.highBytes == 0 && facts.headerHighBytes == 0, "ASCII text only");
  }
  expect(problems, facts.emptyLines == 1, "one empty line, behind the header");
  if (shape == Shape::LfLineEnds) {
    // One end for the header, one for the empty line and one for each record but the last, which
    // this shape has to leave open: 3 records give 1 + 1 + 2 = 4.
    expect(problems, facts.crLf == 0 && facts.cr == 0 && facts.lf == lines + 1,
           "LF line ends only");
  } else {
    // The same count, and one more when the last line is closed: 3 records give 4 ends when it is
    // open and 5 when it is not.
    const std::uint64_t ends = facts.lastLineOpen ? lines + 1 : lines + 2;
    expect(problems, facts.lf == 0 && facts.cr == 0 && facts.crLf == ends, "CR LF line ends only");
  }
  if (asWrittenFamily(shape)) {
    expect(problems, facts.asWritten == lines, "every line as /dt writes it");
    expect(problems, facts.lastLineOpen, "no line end behind the last line, as /dt writes it");
  } else {
    expect(problems, !facts.lastLineOpen, "a line end behind the last line, as editors save");
  }
  switch (shape) {
    case Shape::Trimmed:
      expect(problems, facts.trailingSpace == 0, "no line ending in a space");
      expect(problems, facts.shorter * 2 >= lines, "half the lines or more shorter than the row");
      break;
    case Shape::ShortLines:
      expect(problems, facts.atColumnEnd == lines,
             "every line shorter than the row, ending behind one of its columns");
      break;
    case Shape::NarrowColumn:
      expect(problems, widths == std::vector<std::uint8_t>{2}, "one column of width 2");
      break;
    case Shape::ManyColumns:
      expect(problems,
             widths.size() >= 200 &&
                 std::all_of(widths.begin(), widths.end(), [](std::uint8_t w) { return w == 1; }),
             "200 columns or more, all of width 1");
      break;
    case Shape::WideColumns:
      expect(problems,
             widths.size() >= 2 && widths.size() <= 6 &&
                 std::all_of(widths.begin(), widths.end(),
                             [](std::uint8_t w) { return w >= 200 && w <= MaxStoredWidth; }),
             "a few columns of width 200 to 248");
      break;
    case Shape::MostlyEmpty: {
      expect(problems, facts.trailingSpace == 0, "no line ending in a space");
      // Of 1000 values 900 or more have to be empty, reckoned in whole numbers.
      expect(problems, facts.emptyValues * 10 >= facts.values * 9, "nine values in ten empty");
      double ratio = static_cast<double>(facts.databaseBytes) / static_cast<double>(facts.bytes);
      // A text of no bytes gives no finite ratio, which fails this range rather than passing it.
      expect(problems, ratio >= 3.5 && ratio <= 4.5, "a database about four times the text");
      break;
    }
    // The other shapes have no further claims; the checks above cover them.
    default:
      break;
  }
  return problems;
}

std::vector<std::string> checkDatabase(Shape shape, const DatabaseFacts& facts) {
  std::vector<std::string> problems;
  if (!facts.malformed.empty()) problems.push_back("well formed: " + facts.malformed);
  expect(problems, facts.trailer, "the trailer behind the data");
  expect(problems, facts.records > 0, "records");
  expect(problems, facts.lastClosing == 1, "one FieldMark before the EndMark");
  if (shape != Shape::Cyrillic) expect(problems, facts.highBytes == 0, "ASCII values only");
  // The last record is left out, as lastClosing tells how it ends: 100 records leave 99 to be
  // closed in the shape's way. The test for zero keeps the unsigned count from wrapping round.
  const std::uint64_t closed = facts.records - (facts.records > 0 ? 1 : 0);
  if (shape != Shape::CutShort) expect(problems, facts.cutShort == 0, "every value full");
  // Shapes outside these branches, such as Trimmed, ShortLines and MostlyEmpty, make no claim on
  // how their records are closed.
  if (shape == Shape::DoubledClose || asWrittenFamily(shape)) {
    expect(problems, facts.doubledClosed == closed, "every record closed by two FieldMarks");
  } else if (shape == Shape::SingleClose || shape == Shape::CutShort) {
    expect(problems, facts.singleClosed == closed, "every record closed by one FieldMark");
  } else if (shape == Shape::MixedClose) {
    // Of 99 closed records 25 of each kind are needed, as 24 * 4 is only 96.
    expect(problems, facts.singleClosed * 4 >= closed && facts.doubledClosed * 4 >= closed,
           "a quarter of the records or more closed by one, and by two FieldMarks");
  }
  if (shape == Shape::CutShort)
    expect(problems, facts.cutShort == facts.values, "every value cut short by a FieldMark");
  return problems;
}

std::string describe(const TextFacts& facts) {
  return std::to_string(facts.lines) + " lines, " + std::to_string(facts.widths.size()) +
         " columns; line ends CR LF " + std::to_string(facts.crLf) + ", LF " +
         std::to_string(facts.lf) + ", CR " + std::to_string(facts.cr) + "; ending in a space " +
         percent(facts.trailingSpace, facts.lines) + ", shorter than the row " +
         percent(facts.shorter, facts.lines) + "; values empty " +
         percent(facts.emptyValues, facts.values) + "; value bytes of 0x80 and above " +
         percent(facts.highBytes, facts.valueBytes);
}

std::string describe(const DatabaseFacts& facts) {
  // The same count as in checkDatabase, so a table whose records are closed alike reads 100.0%,
  // though the last one is counted apart.
  const std::uint64_t closed = facts.records - (facts.records > 0 ? 1 : 0);
  return std::to_string(facts.records) + " records, " + std::to_string(facts.widths.size()) +
         " fields; closed by one FieldMark " + percent(facts.singleClosed, closed) + ", by two " +
         percent(facts.doubledClosed, closed) + "; values cut short " +
         percent(facts.cutShort, facts.values) +
         (facts.malformed.empty() ? std::string() : "; MALFORMED: " + facts.malformed);
}

}  // namespace tc::bench
