// Fuzz target for the text-to-binary conversion. The first input byte picks the table kind and
// how the reads are cut; the rest is the text. Checks what holds for every text, and that every
// path gives what the plain reference conversion gives.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/memory_conversion.h"
#include "tests/reference_text_to_binary.h"

namespace {

void require(bool holds) {
  if (!holds) std::abort();
}

struct Converted {
  std::string bytes;
  tc::ConversionResult result;
  tc::ContentWarnings warnings;
};

// Small stream buffers keep runs fast and make refills and drains happen inside fields.
Converted convert(tc::testing::Direction direction, const std::string& input, tc::TableKind kind,
                  std::size_t pieceSize, std::size_t bufferSize) {
  Converted run;
  tc::testing::Converted converted =
      tc::testing::convert(direction, input, kind, pieceSize, &run.warnings, bufferSize);
  require(!converted.fileError);
  run.bytes = std::move(converted.bytes);
  run.result = converted.result;
  return run;
}

bool sameResult(const tc::ConversionResult& a, const tc::ConversionResult& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (a->problem == b->problem && a->line == b->line && a->column == b->column &&
                a->byte == b->byte);
}

// The fast path hands every line that warns to the steps, so each way of reading warns
// alike. Whether the start looks like UTF-8 is judged from the first buffer, which the
// smallest buffers keep short; that warning comes first, and is left out.
bool sameWarnings(const tc::ContentWarnings& a, const tc::ContentWarnings& b) {
  auto others = [](const tc::ContentWarnings& warnings) {
    std::vector<tc::ContentWarning> kept;
    for (const tc::ContentWarning& warning : warnings.kept())
      if (warning.notice != tc::ContentNotice::LooksLikeUtf8) kept.push_back(warning);
    return std::pair{kept, warnings.count() - (warnings.kept().size() - kept.size())};
  };
  const auto [keptA, countA] = others(a);
  const auto [keptB, countB] = others(b);
  if (countA != countB) return false;
  const std::size_t both = std::min(keptA.size(), keptB.size());
  return std::equal(keptA.begin(), keptA.begin() + static_cast<std::ptrdiff_t>(both),
                    keptB.begin());
}

// An accepted database with values ends with FieldMark, EndMark, three TrailerFill bytes and
// perhaps a few more marks; one without values ends at its HeaderEnd.
void checkDatabaseEnd(const std::string& file) {
  std::size_t headerEnd = file.find(static_cast<char>(tc::HeaderEnd));
  require(headerEnd != std::string::npos);
  if (headerEnd + 1 == file.size()) return;
  const std::string ending = "\xFC\xFB\xFF\xFF\xFF";
  std::size_t at = file.rfind(ending);
  require(at != std::string::npos && at > headerEnd + 2);
  require(file.compare(headerEnd + 1, 2, "\xFA\xFC") == 0);
  // Behind the last value byte; in a table without widths, behind a record's opening marks.
  require(!tc::isMarker(static_cast<std::uint8_t>(file[at - 1])) ||
          file.compare(at - 2, 2, "\xFA\xFC") == 0);
  for (std::size_t i = at + ending.size(); i < file.size(); ++i)
    require(tc::isMarker(static_cast<std::uint8_t>(file[i])));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const tc::TableKind kind = data[0] & 0x80 ? tc::TableKind::Pattern : tc::TableKind::Database;
  const std::size_t pieceSize = (data[0] & 0x07) + 1;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  // Read whole, the text takes the fast path wherever it allows; in reads of 64 to 512 bytes,
  // lines also stand across the ends of the reads; in pieces, the steps alone.
  const std::size_t windowSize = 64 + ((data[0] >> 3) & 0x0F) * 32;
  const Converted whole = convert(tc::testing::Direction::TextToBinary, text, kind, 0, 4096);
  const Converted windows =
      convert(tc::testing::Direction::TextToBinary, text, kind, windowSize, 4096);
  const Converted pieces = convert(tc::testing::Direction::TextToBinary, text, kind, pieceSize, 5);
  require(sameResult(whole.result, pieces.result) && sameResult(windows.result, pieces.result));
  require(whole.bytes == pieces.bytes && windows.bytes == pieces.bytes);
  require(sameWarnings(whole.warnings, pieces.warnings) &&
          sameWarnings(windows.warnings, pieces.warnings));
  const tc::testing::ReferenceTable reference = tc::testing::referenceTextToBinary(text, kind);
  require(whole.result.has_value() == reference.refused.has_value());
  if (whole.result) {
    auto headerFault = [](tc::ContentProblem problem) {
      return problem == tc::ContentProblem::HeaderUnterminated ||
             problem == tc::ContentProblem::CellTooWide ||
             problem == tc::ContentProblem::TooManyCells;
    };
    require(whole.result->problem == *reference.refused ||
            (headerFault(whole.result->problem) && headerFault(*reference.refused)));
    return 0;
  }
  require(whole.bytes == reference.bytes);

  require(whole.bytes.compare(0, 3, kind == tc::TableKind::Database ? "DBF" : "PBF") == 0);
  if (kind == tc::TableKind::Database)
    checkDatabaseEnd(whole.bytes);
  else
    require(whole.bytes.find(static_cast<char>(tc::HeaderEnd)) == whole.bytes.size() - 1);

  convert(tc::testing::Direction::BinaryToText, whole.bytes, kind, 0, 4096);
  return 0;
}
