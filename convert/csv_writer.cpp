// Database and pattern files to CSV: the CSV sink of the record walk. Each row holds the
// trimmed columns of the text line the record gives: a field for every field of the header,
// those the record lacks empty, and no row where the text line would be empty.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "convert/csv_conversions.h"
#include "convert/csv_value_scan.h"
#include "convert/record_walk.h"

namespace tc {
namespace {

using csv::CopyBlock;
using csv::MostPadding;

constexpr std::uint8_t CsvRowEnd[] = {CarriageReturn, LineFeed};
constexpr std::uint8_t EmptyQuoted[] = {CsvQuote, CsvQuote};

// The records' steps, with the state of the row at hand.
class CsvRows {
 public:
  CsvRows(std::uint8_t separator, int count)
      : scan_(separator), separator_(separator), count_(count) {}

  void value(std::uint8_t*& out, int field, const std::uint8_t* bytes, std::size_t length,
             std::size_t /*width*/, const std::uint8_t* block) {
    if (field < count_) put(out, field, bytes, length, block);
    lineHasText_ = true;  // the value was padded to its column
  }
  void cutValue(std::uint8_t*& out, int field, const std::uint8_t* bytes, std::size_t length,
                std::size_t /*width*/, const std::uint8_t* block) {
    if (field < count_) put(out, field, bytes, length, block);
    lineHasText_ = lineHasText_ || length > 0;
  }
  void lineEnd(std::uint8_t*& out) { endRow(out); }
  // The EndMark's separator space is text of the line.
  void tableEnd(std::uint8_t*& out) {
    lineHasText_ = true;
    endRow(out);
  }
  void inputEnd(std::uint8_t*& out) { endRow(out); }
  void windowStart(const std::uint8_t* out) {
    scan_.forgetBlock();
    rowStart_ = out;
  }
  void windowEnd(const std::uint8_t* out) {
    rowCarried_ += static_cast<std::uint64_t>(out - rowStart_);
  }

  // Behind the header row, a line for each row before this one (none held a line end, or it
  // would have been told); in it, what the row wrote so far, a separator, a quote.
  bool shows(int field) const { return field < count_; }
  std::uint64_t line(std::uint64_t /*recordsEnded*/) const { return 2 + rows_; }
  std::uint64_t column(const std::uint8_t* out, int field, const std::uint8_t* bytes,
                       std::size_t width, std::size_t offset) const {
    std::size_t length = 0;
    while (length < width && bytes[length] != RecordMark && bytes[length] != EndMark &&
           bytes[length] != FieldMark)
      ++length;
    const std::span<const std::uint8_t> value =
        csv::withoutTrailingSpaces(std::span(bytes, length));
    return rowCarried_ + static_cast<std::uint64_t>(out - rowStart_) + (field > 0 ? 1 : 0) +
           (csv::needsQuotes(value, separator_) ? 1 : 0) + offset + 1;
  }

 private:
  void put(std::uint8_t*& out, int field, const std::uint8_t* bytes, std::size_t length,
           const std::uint8_t* block) {
    const csv::ValueScan value = scan_.scan(bytes, length, block);
    *out = separator_;
    out += field > 0 ? 1 : 0;
    written_ = field + 1;
    firstEmpty_ = field == 0 ? value.trimmed == 0 : firstEmpty_;
    if (value.quoted) {
      out = putQuoted(out, std::span(bytes, value.trimmed));
    } else {
      csv::copyBlocks(out, bytes, value.trimmed);
      out += value.trimmed;
    }
  }

  static std::uint8_t* putQuoted(std::uint8_t* out, std::span<const std::uint8_t> field) {
    *out++ = CsvQuote;
    for (std::uint8_t byte : field) {
      *out++ = byte;
      if (byte == CsvQuote) *out++ = CsvQuote;
    }
    *out++ = CsvQuote;
    return out;
  }

  // A record whose text line would be empty gives no row, as the text reader skips empty
  // lines; a row of one empty field is written "" so that it is no empty line either.
  void endRow(std::uint8_t*& out) {
    if (lineHasText_) {
      if (written_ < count_) {
        const auto lacking = static_cast<std::size_t>(count_ - std::max(written_, 1));
        std::memset(out, separator_, lacking);
        out += lacking;
        if (written_ == 0) firstEmpty_ = true;
      }
      if (count_ == 1 && firstEmpty_) {
        std::memcpy(out, EmptyQuoted, sizeof EmptyQuoted);
        out += sizeof EmptyQuoted;
      }
      std::memcpy(out, CsvRowEnd, sizeof CsvRowEnd);
      out += sizeof CsvRowEnd;
      ++rows_;
    }
    written_ = 0;
    lineHasText_ = false;
    rowStart_ = out;
    rowCarried_ = 0;
  }

  csv::FieldScan scan_;
  std::uint8_t separator_;
  int count_;        // the header's fields
  int written_ = 0;  // the fields of the row so far
  bool firstEmpty_ = false;
  bool lineHasText_ = false;
  std::uint64_t rows_ = 0;                  // written
  const std::uint8_t* rowStart_ = nullptr;  // in this window's output
  std::uint64_t rowCarried_ = 0;            // written of the row in earlier windows
};

class CsvSink {
 public:
  CsvSink(ByteWriter& output, std::uint8_t separator)
      : output_(output), separator_(separator), start_(output.written()) {}

  static constexpr bool CopiesWholeRecords = false;
  static constexpr bool HoldsEveryByte = false;
  // A value, every byte of it a doubled quote, its quotes and separator, and then the end of
  // its row: the separators of the fields it lacks, an empty "" and the row end; the blocks
  // written behind them.
  static constexpr std::size_t fieldRoom() {
    return 2 * MostPadding + 4 + FieldWidths::Capacity + 4 + CopyBlock;
  }

  void name(std::span<const std::uint8_t> name, std::size_t /*column*/) { putName(name); }
  // A name the input cut short stands in the text as far as it goes: nothing when empty.
  void cutName(std::span<const std::uint8_t> name) {
    if (!name.empty()) putName(name);
  }
  void headerEnd() {
    if (count_ == 1 && firstEmpty_) output_.write(EmptyQuoted);
    output_.write(CsvRowEnd);
  }
  void headerCut() {
    if (count_ > 0) headerEnd();
  }

  std::uint64_t nameColumn(std::span<const std::uint8_t> name, std::size_t at) const {
    return (output_.written() - start_) + (count_ > 0 ? 1 : 0) +
           (csv::needsQuotes(csv::withoutTrailingSpaces(name), separator_) ? 1 : 0) + at + 1;
  }

  CsvRows rows() const { return {separator_, count_}; }

 private:
  void putName(std::span<const std::uint8_t> bytes) {
    if (count_ > 0) output_.put(separator_);
    const std::span<const std::uint8_t> field = csv::withoutTrailingSpaces(bytes);
    if (count_ == 0) firstEmpty_ = field.empty();
    ++count_;
    if (!csv::needsQuotes(field, separator_)) {
      output_.write(field);
      return;
    }
    output_.put(CsvQuote);
    for (std::span<const std::uint8_t> rest = field; !rest.empty();) {
      const auto quote = std::find(rest.begin(), rest.end(), CsvQuote);
      const auto run = static_cast<std::size_t>(quote - rest.begin());
      output_.write(rest.first(run));
      if (quote == rest.end()) break;
      output_.put(CsvQuote);
      output_.put(CsvQuote);
      rest = rest.subspan(run + 1);
    }
    output_.put(CsvQuote);
  }

  ByteWriter& output_;
  std::uint8_t separator_;
  std::uint64_t start_;  // of the header row
  int count_ = 0;        // the header's fields
  bool firstEmpty_ = false;
};

}  // namespace

ConversionResult convertBinaryToCsv(ByteReader& input, ByteWriter& output, TableKind kind,
                                    ContentWarnings* warnings, std::uint8_t separator) {
  ConversionStats stats;
  CsvSink sink(output, separator);
  return walkTable(input, output, kind, sink, warnings, stats);
}

}  // namespace tc
