// The CSV field steps.
#include "convert/csv_reader.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tc {
namespace {

constexpr std::uint8_t Quote = '"';
// The bytes a field's steps look at apart: markers and control bytes, refused, and the bar,
// which no name may hold.
constexpr auto Unusual = [] {
  std::array<bool, 256> unusual{};
  for (int byte = 0; byte < 256; ++byte) {
    const auto value = static_cast<std::uint8_t>(byte);
    unusual[value] = isMarker(value) || isControl(value) || value == ColumnBar;
  }
  return unusual;
}();
// Behind this many bytes a value's plain bytes are taken a run at a time.
constexpr std::uint64_t ShortValue = 2;
// The trailing spaces a field may have behind the most a column holds.
constexpr std::uint64_t LongestSpaces = std::uint64_t{64} * 1024;

enum class Sighting { Found, NotInRow, Unknown };

// Whether `separator` stands outside quotes in the row that starts `ahead`, read as next()
// reads fields; Unknown when the row goes on behind `ahead` and `whole` says it may.
Sighting sight(std::span<const std::uint8_t> ahead, bool whole, std::uint8_t separator) {
  const Sighting cut = whole ? Sighting::NotInRow : Sighting::Unknown;
  std::size_t at = 0;
  for (;;) {
    if (at < ahead.size() && ahead[at] == Quote) {
      for (++at;; ++at) {
        if (at + 1 >= ahead.size()) return cut;
        if (ahead[at] == Quote) {
          if (ahead[at + 1] != Quote) break;
          ++at;
        }
      }
      ++at;
    }
    for (;; ++at) {
      if (at == ahead.size()) return cut;
      if (ahead[at] == separator) break;
      if (isLineEnd(ahead[at])) return Sighting::NotInRow;
    }
    return Sighting::Found;
  }
}

// A header row is read whole to find its separator; a longer one is refused anyway.
constexpr std::size_t LongestLookedAt = std::size_t{256} * 1024;

}  // namespace

CsvSeparator CsvReader::findSeparator() {
  for (std::size_t least = ByteReader::CarriedBytes;; least *= 2) {
    const std::span<const std::uint8_t> ahead = input_.window(least);
    const bool whole = ahead.size() < least || least >= LongestLookedAt;
    bool unknown = false;
    for (CsvSeparator candidate : FoundSeparators) {
      const Sighting sighting = sight(ahead, whole, separatorByte(candidate));
      if (sighting == Sighting::Found && !unknown) return candidate;
      unknown = unknown || sighting == Sighting::Unknown;
    }
    if (!unknown) return CsvSeparator::Comma;
  }
}

bool CsvReader::takePlain(std::uint8_t stop, std::size_t limit) {
  bool took = false;
  for (;;) {
    const std::uint64_t at = field_.length;
    std::uint64_t end = MaxStoredWidth;
    if (at <= limit) end = std::min<std::uint64_t>(end, limit);
    if (at >= end) return took;
    const std::span<const std::uint8_t> window = input_.window();
    const std::size_t room =
        static_cast<std::size_t>(std::min<std::uint64_t>(end - at, window.size()));
    std::uint8_t* const into = field_.bytes.data() + at;
    std::size_t run = 0;
    std::size_t text = 0;
    for (; run < room; ++run) {
      const std::uint8_t byte = window[run];
      if (Unusual[byte] || byte == stop) break;
      into[run] = byte;
      if (byte != Space) text = run + 1;
    }
    if (run == 0) return took;
    took = true;
    if (text > 0) field_.trimmed = at + text;
    field_.length = at + run;
    input_.skip(run);
    if (run < window.size()) return true;
  }
}

bool CsvReader::append(std::uint8_t byte, std::size_t limit) {
  const std::uint64_t at = field_.length;
  if (Unusual[byte] || at >= static_cast<std::uint64_t>(MaxStoredWidth) || at == limit)
    return appendUnusual(byte, limit);
  field_.bytes[static_cast<std::size_t>(at)] = byte;
  field_.length = at + 1;
  if (byte != Space) field_.trimmed = at + 1;
  return true;
}

bool CsvReader::appendUnusual(std::uint8_t byte, std::size_t limit) {
  // A control byte would end a text line or be skipped in it: the table could not go on to
  // its text and back.
  if (isMarker(byte) || isControl(byte)) {
    error_ = errorAt(isMarker(byte) ? ContentProblem::UnstorableByte : ContentProblem::ControlInCsv,
                     place());
    error_.byte = byte;
    return false;
  }
  if (byte == ColumnBar && !field_.bar) field_.bar = place();
  if (field_.length == limit) field_.beyond = place();
  if (field_.length < CsvField::Kept) field_.bytes[static_cast<std::size_t>(field_.length)] = byte;
  ++field_.length;
  if (byte != Space) field_.trimmed = field_.length;
  // No column holds the field: refused here, and not at its end, which endless input never
  // reaches. Trailing spaces, which are not stored, may run on a while.
  if (field_.trimmed > static_cast<std::uint64_t>(MaxStoredWidth) ||
      field_.length > MaxStoredWidth + LongestSpaces) {
    error_ = limit < CsvField::Kept ? errorAt(ContentProblem::ValueTooLong, field_.beyond)
                                    : errorAt(ContentProblem::ValueTooWide, field_.start);
    error_.count = limit;
    return false;
  }
  return true;
}

void CsvReader::takeLineEnd() {
  const std::uint8_t byte = take();
  if (byte == CarriageReturn && !input_.atEnd() && input_.window()[0] == LineFeed) take();
}

CsvReader::Next CsvReader::next(std::size_t limit) {
  if (rowStart_) {
    while (!input_.atEnd() && isLineEnd(input_.window()[0])) takeLineEnd();
    if (input_.atEnd()) return Next::End;
    if (!separator_) {
      separator_ = findSeparator();
      separatorByte_ = separatorByte(*separator_);
    }
    nextIndex_ = 0;
  }
  field_.length = 0;
  field_.trimmed = 0;
  field_.index = nextIndex_++;
  field_.start = place();
  field_.beyond = TextPlace{};
  field_.bar.reset();
  if (!input_.atEnd() && input_.window()[0] == Quote) {
    take();
    for (;;) {
      if (input_.atEnd()) {
        error_ = errorAt(ContentProblem::UnclosedQuote, field_.start);
        return Next::Refused;
      }
      const std::uint8_t byte = input_.window()[0];
      if (byte == Quote) {
        take();
        if (input_.atEnd() || input_.window()[0] != Quote) break;
      } else if (field_.length >= ShortValue && takePlain(Quote, limit)) {
        continue;
      }
      if (!append(byte, limit)) return Next::Refused;
      take();
    }
  }
  for (;;) {
    if (input_.atEnd()) {
      field_.end = place();
      field_.lastInRow = true;
      break;
    }
    const std::uint8_t byte = input_.window()[0];
    if (byte == separatorByte_ || isLineEnd(byte)) {
      field_.end = place();
      field_.lastInRow = byte != separatorByte_;
      if (byte == separatorByte_)
        take();
      else
        takeLineEnd();
      break;
    }
    // Short values, the most common, cost less a byte at a time.
    if (field_.length >= ShortValue && takePlain(separatorByte_, limit)) continue;
    if (!append(byte, limit)) return Next::Refused;
    take();
  }
  rowStart_ = field_.lastInRow;
  return Next::Field;
}

}  // namespace tc
