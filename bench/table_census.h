// Reads a table and counts what it holds (line ends, trailing spaces, short lines, empty
// values, closing FieldMarks, cut values...), so that each generated shape can be shown to be
// what it claims, independently of the code that wrote it (see shape_claims.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/table_generator.h"

namespace tc::bench {

struct TextFacts {
  bool header = false;  // a header line of bar-ended cells, then a line end
  std::vector<std::uint8_t> widths;
  std::uint64_t bytes = 0;
  std::uint64_t lines = 0;       // record lines: lines after the header that hold something
  std::uint64_t emptyLines = 0;  // after the header
  std::uint64_t crLf = 0, lf = 0, cr = 0;  // line ends of every kind, the header's included
  bool lastLineOpen = false;               // the text ends inside a line, without a line end
  std::uint64_t trailingSpace = 0;         // record lines ending with a space
  std::uint64_t asWritten = 0;    // as long as the row plus two spaces, ending in three spaces
  std::uint64_t shorter = 0;      // shorter than the row
  std::uint64_t atColumnEnd = 0;  // shorter, ending right behind a column's separator
  std::uint64_t longer = 0;       // longer than the row plus two
  std::uint64_t values = 0, emptyValues = 0;    // emptyValues: only spaces, or missing
  std::uint64_t valueBytes = 0, highBytes = 0;  // non-space value bytes; those of 0x80 and above
  std::uint64_t headerHighBytes = 0;
  std::uint64_t refusedBytes = 0;   // markers, and control bytes that are not line ends
  std::uint64_t databaseBytes = 0;  // what /td makes of it, give or take a closing mark a record
};

struct DatabaseFacts {
  std::string malformed;  // empty, or the first thing that is not as /td writes databases
  std::vector<std::uint8_t> widths;
  std::uint64_t bytes = 0;
  std::uint64_t records = 0;
  std::uint64_t singleClosed = 0, doubledClosed = 0;  // records but the last one
  std::uint64_t lastClosing = 0;           // FieldMarks between the last value and the EndMark
  std::uint64_t values = 0, cutShort = 0;  // cutShort: ended by a marker before the width
  std::uint64_t highBytes = 0;
  bool trailer = false;  // EndMark, three TrailerFill bytes and at most one more byte
};

class TextCensus : public ByteSink {
 public:
  void write(const std::uint8_t* data, std::size_t size) override;
  TextFacts finish();

 private:
  void byte(std::uint8_t b);
  void endLine();
  void endHeader();

  TextFacts facts_;
  bool inHeader_ = true;
  bool pendingCr_ = false;
  std::size_t cell_ = 0, cellName_ = 0;
  std::uint64_t nameBytes_ = 0;
  std::size_t row_ = 0;
  std::size_t position_ = 0, trailing_ = 0;
  std::uint64_t line_ = 1;
  std::vector<std::uint32_t> columnAt_;  // per position of the row: column, or a separator
  std::vector<bool> columnEnd_;          // per line length: just behind a separator
  std::vector<std::uint64_t> filledIn_;  // per column: the last line that held text there
};

class DatabaseCensus : public ByteSink {
 public:
  void write(const std::uint8_t* data, std::size_t size) override;
  DatabaseFacts finish();

 private:
  enum class State {
    Signature,
    Width,
    NameLength,
    Name,
    Separator,
    First,
    Open,
    Value,
    Closing,
    Trailer,
    Behind,
    Failed
  };
  void byte(std::uint8_t b);
  void fail(const char* what);
  void beginValue();
  void afterValue();
  void closeRecord(std::uint8_t mark);

  DatabaseFacts facts_;
  State state_ = State::Signature;
  std::uint64_t position_ = 0;
  std::size_t left_ = 0, field_ = 0, closing_ = 0;
};

}  // namespace tc::bench
