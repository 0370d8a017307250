// Fuzz target for the CSV conversions. The first input byte picks the direction, the table
// kind and how the reads are cut; the rest is a database or pattern file (from behind its
// signature) or a CSV. Whatever the reads, a conversion must give the same bytes and refuse
// alike; a CSV converted with the widths of its data must convert again with those widths,
// and give the database that the text conversion makes of the text lines of its rows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "convert/conversions.h"
#include "convert/csv_conversions.h"
#include "platform/memory_files.h"
#include "tests/memory_conversion.h"
#include "tests/route_equality.h"

namespace {

// Large enough for any input the fuzzer makes, so that whole reads fill it at once.
constexpr std::size_t WholeBuffer = std::size_t{64} * 1024;

void require(bool holds) {
  if (!holds) std::abort();
}

struct Converted {
  std::string bytes;
  tc::ConversionResult result;
};

bool sameResult(const tc::ConversionResult& a, const tc::ConversionResult& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (a->problem == b->problem && a->line == b->line && a->column == b->column &&
                a->byte == b->byte);
}

// Stream buffers of `bufferSize` bytes; the writer's buffer at least as large as a field's
// CSV may be, so that it is drained inside the steps too.
template <class Convert>
Converted run(const std::string& input, std::size_t pieceSize, std::size_t bufferSize,
              Convert convert) {
  tc::MemoryInputFile in(input, pieceSize);
  tc::MemoryOutputFile out;
  tc::FileErrorLatch latch;
  tc::ByteReader reader(in, latch, "in", bufferSize);
  tc::ByteWriter writer(out, latch, "out", bufferSize);
  Converted converted;
  converted.result = convert(reader, writer);
  require(writer.flush());
  converted.bytes = out.bytes();
  return converted;
}

Converted toCsv(const std::string& table, tc::TableKind kind, std::size_t piece,
                std::size_t buffer) {
  return run(table, piece, buffer, [&](tc::ByteReader& in, tc::ByteWriter& out) {
    return tc::convertBinaryToCsv(in, out, kind);
  });
}

Converted fromCsv(const std::string& csv, tc::TableKind kind, std::size_t piece, std::size_t buffer,
                  tc::TableColumns& columns, bool measure) {
  std::optional<tc::CsvSeparator> separator;
  if (measure) {
    tc::MemoryInputFile in(csv, piece);
    tc::FileErrorLatch latch;
    tc::ByteReader reader(in, latch, "in", buffer);
    if (tc::ConversionResult refused = tc::measureCsvColumns(reader, columns, separator))
      return Converted{"", refused};
  }
  return run(csv, piece, buffer, [&](tc::ByteReader& in, tc::ByteWriter& out) {
    return tc::convertCsvToBinary(in, out, kind, columns, !measure, separator);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t control = data[0];
  const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  const tc::TableKind kind = (control & 1) != 0 ? tc::TableKind::Pattern : tc::TableKind::Database;
  const std::size_t piece = 1 + ((control >> 2) & 7);
  if ((control & 2) == 0) {
    const Converted whole = toCsv(input, kind, 0, WholeBuffer);
    const Converted pieces = toCsv(input, kind, piece, 1024);
    require(whole.bytes == pieces.bytes && sameResult(whole.result, pieces.result));
    return 0;
  }
  tc::TableColumns columns;
  const Converted whole = fromCsv(input, kind, 0, WholeBuffer, columns, true);
  tc::TableColumns again;
  const Converted pieces = fromCsv(input, kind, piece, 1024, again, true);
  require(whole.bytes == pieces.bytes && sameResult(whole.result, pieces.result));
  if (whole.result) return 0;
  // The widths measured hold every value, so the same names and widths given take it too.
  const Converted like = fromCsv(input, kind, 0, WholeBuffer, columns, false);
  require(!like.result && like.bytes == whole.bytes);
  // Read with commas, the rows are those of the text lines of their values.
  if (kind == tc::TableKind::Pattern) return 0;
  tc::TableColumns commaColumns;
  std::optional<tc::CsvSeparator> comma = tc::CsvSeparator::Comma;
  {
    tc::MemoryInputFile in(input);
    tc::FileErrorLatch latch;
    tc::ByteReader reader(in, latch, "in");
    if (tc::measureCsvColumns(reader, commaColumns, comma)) return 0;
  }
  const Converted commas = run(input, 0, WholeBuffer, [&](tc::ByteReader& in, tc::ByteWriter& out) {
    return tc::convertCsvToBinary(in, out, kind, commaColumns, false, comma);
  });
  require(!commas.result);
  const std::optional<std::string> text =
      tc::testing::textOfRows(commaColumns, tc::testing::csvRows(input));
  if (text) {
    require(commas.bytes ==
            tc::testing::convert(tc::testing::Direction::TextToBinary, *text, kind).bytes);
  }
  return 0;
}
