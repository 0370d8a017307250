// Arbitrary bytes as database or pattern files, converted to text: checks what must hold for
// every input, however damaged. The first byte picks how the reads are cut, the stream buffer
// size, and which kind is also converted in one piece; the rest is the file, signature included.
// The text also goes to UTF-8 and back in the code page the file's size picks, and the table
// to CSV and back gives the database the text gives back, wherever the two hold one set of rows.
// The text and the CSV with each separator are those of the plain reference reading, and the
// CSV rows are the trimmed columns of the text lines wherever the text reader cuts them alike.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "convert/conversions.h"
#include "convert/csv_conversions.h"
#include "convert/utf8_text.h"
#include "platform/memory_files.h"
#include "tests/memory_conversion.h"
#include "tests/reference_binary_to_text.h"
#include "tests/route_equality.h"

namespace {

using tc::TableKind;

struct Converted {
  tc::testing::Converted converted;
  tc::ContentWarnings warnings;
  const std::string& bytes() const { return converted.bytes; }
};

Converted convert(const std::string& file, TableKind kind, std::size_t pieceSize,
                  std::size_t bufferSize) {
  Converted run;
  run.converted = tc::testing::convert(tc::testing::Direction::BinaryToText, file, kind, pieceSize,
                                       &run.warnings, bufferSize);
  return run;
}

void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

bool sameResult(const Converted& a, const Converted& b) {
  const tc::ConversionResult& x = a.converted.result;
  const tc::ConversionResult& y = b.converted.result;
  if (x.has_value() != y.has_value()) return false;
  if (x && (x->problem != y->problem || x->byteOffset != y->byteOffset)) return false;
  return a.bytes() == b.bytes() && a.converted.fileError == b.converted.fileError;
}

bool sameWarnings(const Converted& a, const Converted& b) {
  return a.warnings.count() == b.warnings.count() && a.warnings.kept() == b.warnings.kept();
}

// The text in UTF-8 over `page`, written in pieces of `pieceSize` (0: at once), and read back:
// the same bytes, or a refusal at the first byte the page has no character for.
void throughUtf8(const std::string& text, tc::CodePage page, std::size_t pieceSize) {
  auto memory = std::make_unique<tc::MemoryOutputFile>();
  tc::MemoryOutputFile& utf8 = *memory;
  tc::Utf8EncodingOutput encoder(std::move(memory), page);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t step = pieceSize == 0 ? text.size() + 1 : pieceSize;
  int status = 0;
  for (std::size_t at = 0; at < text.size() && status == 0; at += step)
    status = encoder.write(bytes + at, std::min(step, text.size() - at));
  std::size_t lacking = 0;
  while (lacking < text.size() &&
         (text[lacking] == 0 || tc::toUnicode(page, static_cast<std::uint8_t>(text[lacking])) != 0))
    ++lacking;
  if (lacking < text.size()) {
    require(status == EILSEQ && encoder.fault() && encoder.fault()->offset == lacking,
            "a byte without a character is refused where it stands");
    return;
  }
  require(status == 0 && encoder.commit() == 0 && !encoder.fault(), "every other text encodes");
  std::optional<tc::EncodingError> fault;
  tc::Utf8DecodingInput decoder(std::make_unique<tc::MemoryInputFile>(utf8.bytes(), pieceSize),
                                page, fault);
  std::string back;
  std::uint8_t buffer[4096];
  for (tc::ReadResult got; (got = decoder.read(buffer, sizeof buffer)).count > 0;)
    back.append(reinterpret_cast<const char*>(buffer), got.count);
  require(!fault && back == text, "the UTF-8 text reads back as the code page text");
}

std::string csvOf(const std::string& file, TableKind kind, std::size_t pieceSize,
                  std::size_t bufferSize, char separator) {
  tc::MemoryInputFile in(file, pieceSize);
  tc::MemoryOutputFile out;
  tc::FileErrorLatch latch;
  tc::ByteReader reader(in, latch, "in", bufferSize);
  tc::ByteWriter writer(out, latch, "out", bufferSize);
  for (std::size_t i = 0; i < tc::SignatureSize && !reader.atEnd(); ++i) reader.get();
  const tc::ConversionResult result =
      tc::convertBinaryToCsv(reader, writer, kind, nullptr, static_cast<std::uint8_t>(separator));
  writer.flush();
  return result ? std::string() : out.bytes();
}

// Every path of the product (whole reads, pieces, small buffers) gives the reference's text
// and CSV.
void asReference(const std::string& file, TableKind kind, const Converted& text,
                 std::size_t pieceSize, std::size_t bufferSize) {
  const tc::reference::BinaryReading expected = tc::reference::readBinary(
      file.size() >= tc::SignatureSize ? file.substr(tc::SignatureSize) : std::string(), kind);
  require(text.converted.result.has_value() == expected.refused, "refused as the reference");
  if (expected.refused) return;
  require(text.bytes() == expected.text, "the text is the reference's");
  const char separator = ",;\t"[file.size() % 3];
  require(csvOf(file, kind, pieceSize, bufferSize, separator) ==
              tc::reference::csvOf(expected, separator),
          "the CSV is the reference's");
  // Where the text reader cuts the lines as written, the rows are their trimmed columns.
  if (expected.headerCut || expected.textCannotHoldIt || kind == TableKind::Pattern) return;
  require(tc::reference::trimmedColumns(expected.text) == expected.rows,
          "the CSV rows are the trimmed columns of the text lines");
}

// The database through its text and back, and through its CSV and back with its own names and
// widths: one database, wherever the CSV holds the rows the text holds.
void routesMeet(const std::string& file, const std::string& text) {
  using tc::testing::Direction;
  const std::string byText =
      tc::testing::convert(Direction::TextToBinary, text, TableKind::Database).bytes;
  const std::string header =
      tc::testing::convert(Direction::BinaryToText, file, TableKind::Pattern).bytes;
  const std::string pattern =
      tc::testing::convert(Direction::TextToBinary, header, TableKind::Pattern).bytes;
  tc::TableColumns columns;
  if (!tc::columnsOfPattern(pattern, columns)) return;
  tc::FileErrorLatch latch;
  tc::MemoryInputFile in(file);
  tc::MemoryOutputFile csvOut;
  {
    tc::ByteReader reader(in, latch, "in");
    tc::ByteWriter writer(csvOut, latch, "out");
    for (std::size_t i = 0; i < tc::SignatureSize && !reader.atEnd(); ++i) reader.get();
    if (tc::convertBinaryToCsv(reader, writer, TableKind::Database)) return;
    writer.flush();
  }
  const std::string csv = csvOut.bytes();
  tc::MemoryInputFile csvIn(csv);
  tc::MemoryOutputFile back;
  tc::ByteReader reader(csvIn, latch, "csv");
  tc::ByteWriter writer(back, latch, "back");
  const tc::ConversionResult refused = tc::convertCsvToBinary(
      reader, writer, TableKind::Database, columns, true, tc::CsvSeparator::Comma);
  writer.flush();
  if (refused) return;
  const std::optional<std::string> rows =
      tc::testing::textOfRows(columns, tc::testing::csvRows(csv));
  if (!rows ||
      tc::testing::convert(Direction::TextToBinary, *rows, TableKind::Database).bytes != byText)
    return;
  require(back.bytes() == byText, "the CSV route gives the text route's database");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  constexpr std::size_t BufferSizes[] = {1, 2, 3, 5, 16, 255, 256, 4096};
  const std::size_t pieceSize = data[0] & 0x0F;  // 0 reads as much as the buffer holds
  const std::size_t bufferSize = BufferSizes[(data[0] >> 4) & 0x07];
  const TableKind wholeReadKind = (data[0] & 0x80) != 0 ? TableKind::Pattern : TableKind::Database;
  const std::string file(reinterpret_cast<const char*>(data + 1), size - 1);

  const Converted database = convert(file, TableKind::Database, pieceSize, bufferSize);
  const Converted pattern = convert(file, TableKind::Pattern, pieceSize, bufferSize);
  // Read in one piece, the file takes the fast paths wherever it allows.
  const Converted whole = convert(file, wholeReadKind, 0, file.size() + 1);

  require(!database.converted.fileError && !pattern.converted.fileError, "memory files never fail");
  const Converted& cut = wholeReadKind == TableKind::Database ? database : pattern;
  require(sameResult(whole, cut), "the output does not depend on how the reads are cut");
  require(sameWarnings(whole, cut), "nor do the warnings");

  if (database.converted.result) {
    // Refusals come from the header alone, which both kinds read alike. Each of the 249
    // descriptors before the refused one takes at least three bytes.
    require(sameResult(database, pattern), "both kinds refuse alike");
    require(database.converted.result->problem == tc::ContentProblem::TooManyFields,
            "only too many fields");
    require(database.converted.result->byteOffset >= tc::SignatureSize + 3 * tc::MaxFields &&
                database.converted.result->byteOffset < file.size(),
            "the refused width byte is in the file behind 249 descriptors");
    return 0;
  }
  require(!pattern.converted.result, "both kinds refuse alike");
  asReference(file, TableKind::Database, database, pieceSize, bufferSize);
  asReference(file, TableKind::Pattern, pattern, pieceSize, bufferSize);
  asReference(file, wholeReadKind, whole, 0, file.size() + 1);
  require(database.bytes().compare(0, pattern.bytes().size(), pattern.bytes()) == 0,
          "the pattern conversion is a prefix of the database conversion");

  // Header names are copied as they are, but no record byte ever writes a mark that ends a
  // value: those are dropped or end the value.
  const std::string records = database.bytes().substr(pattern.bytes().size());
  require(records.find_first_of("\xFA\xFB\xFC") == std::string::npos,
          "records never show the marks that end values");

  // No byte taken writes more than a column's padding (at most 256), a space and a line end.
  require(database.bytes().size() <= 260 * file.size() + 4, "the text grows by bounded steps");

  throughUtf8(database.bytes(), tc::AllCodePages[file.size() % tc::CodePageCount], pieceSize);
  routesMeet(file, database.bytes());
  return 0;
}
