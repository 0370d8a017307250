// What a conversion noticed and converted anyway: input that loses bytes or looks like the
// wrong encoding. Collected as values with the place they were found; the driver shows them
// in the build's words after the conversion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tc {

enum class ContentNotice {
  SeparatorDropped,    // text: a byte other than a space in a separator place, at line/column
  TextPastLastField,   // text: a byte other than a space behind the last column, at line/column
  ControlInLine,       // text: a control byte other than CR or LF that cuts a record line
  ByteOrderMark,       // text: the input starts with the UTF-8 byte order mark
  LooksLikeUtf8,       // text: valid UTF-8 with letters beyond ASCII, near the start
  HeaderCutShort,      // binary: the input ended at byteOffset inside the header
  DataCutShort,        // database: the input ended at byteOffset before its EndMark
  ControlInHeader,     // text: a control byte other than CR or LF inside the header line
  TextCannotHoldByte,  // binary: a byte the text form cannot hold, at its line/column in the output
  ControlEndsHeader,   // text: such a byte right after a "|", ending the header line there
};

// A place in a text: the byte's offset, its line and its column.
struct TextPlace {
  std::uint64_t byteOffset = 0;  // from 0
  std::uint64_t line = 0;        // from 1
  std::uint64_t column = 0;      // from 1

  friend bool operator==(const TextPlace&, const TextPlace&) = default;
};

struct ContentWarning {
  ContentNotice notice{};
  std::uint64_t byteOffset = 0;  // from 0
  std::uint64_t line = 0;        // from 1
  std::uint64_t column = 0;      // from 1
  std::uint8_t byte = 0;         // the byte concerned

  static ContentWarning at(ContentNotice notice, const TextPlace& place, std::uint8_t byte) {
    return {notice, place.byteOffset, place.line, place.column, byte};
  }
  friend bool operator==(const ContentWarning&, const ContentWarning&) = default;
};

// The first few warnings of a conversion and how many there were in all: a damaged table
// can give one on every line.
class ContentWarnings {
 public:
  static constexpr std::size_t Kept = 10;

  void add(const ContentWarning& warning) {
    if (kept_.size() < Kept) kept_.push_back(warning);
    ++count_;
    seen_ |= bit(warning.notice);
  }
  // Forgets the warnings of `notice` (such a warning comes first, so it is always kept).
  void drop(ContentNotice notice) {
    const auto before = kept_.size();
    std::erase_if(kept_,
                  [notice](const ContentWarning& warning) { return warning.notice == notice; });
    count_ -= before - kept_.size();
    seen_ &= ~bit(notice);
  }
  // Whether a warning of `notice` was given, kept or not.
  bool has(ContentNotice notice) const { return (seen_ & bit(notice)) != 0; }
  const std::vector<ContentWarning>& kept() const { return kept_; }
  std::uint64_t count() const { return count_; }
  bool empty() const { return count_ == 0; }

 private:
  static constexpr std::uint32_t bit(ContentNotice notice) {
    return std::uint32_t{1} << static_cast<unsigned>(notice);
  }

  std::vector<ContentWarning> kept_;
  std::uint64_t count_ = 0;
  std::uint32_t seen_ = 0;
};

}  // namespace tc
