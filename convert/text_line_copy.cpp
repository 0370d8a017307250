// The layout of a text line's record, and the loop that copies lines into records.
#include "convert/text_line_copy.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "convert/vector_lanes.h"

namespace tc {
namespace {

// The marks the last record of a run may hold beyond its columns: the doubled closing
// FieldMark, then the next record's RecordMark and FieldMark.
constexpr std::size_t MarksBeyond = 3;

// Where the control bytes of a span stand, from a mask of 64 places at a time laid at fixed
// steps: finding where a line ends and where the next begins then takes a few operations on
// a word, not a load of the line's bytes each time.
template <class L>
class ControlPlaces {
 public:
  static constexpr std::size_t Places = 64;
  static constexpr std::size_t None = SIZE_MAX;

  ControlPlaces(const std::uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {
    if (size_ >= Places) controls_ = controlsAt(0);
  }
  // For the line that starts at `from`: the place of its first control byte, and the first
  // place behind it that holds none. False when they lie behind the last whole mask.
  bool find(std::size_t from, std::size_t& end, std::size_t& next) {
    // Mostly both lie in the mask at hand.
    const std::size_t offset = from - base_;
    if (offset < Places) {
      const std::uint64_t controls = controls_ >> offset;
      if (controls != 0) {
        const auto toEnd = static_cast<std::size_t>(std::countr_zero(controls));
        const std::uint64_t text = ~controls_ >> (offset + toEnd);
        if (text != 0) {
          end = from + toEnd;
          next = end + static_cast<std::size_t>(std::countr_zero(text));
          return true;
        }
      }
    }
    end = this->next(from, 0);
    if (end == None) return false;
    next = this->next(end, ~std::uint64_t{0});
    return next != None;
  }

 private:
  // The first place from `from` on that holds a control byte (`flip` 0) or that does not
  // (`flip` all ones); None when it lies behind the last whole mask, after which the masks
  // are of no further use.
  std::size_t next(std::size_t from, std::uint64_t flip) {
    for (;;) {
      if (from - base_ >= Places) {
        base_ += Places;
        if (base_ + Places > size_) return None;
        controls_ = controlsAt(base_);
        continue;
      }
      const std::uint64_t places = (controls_ ^ flip) >> (from - base_);
      if (places != 0) return from + static_cast<std::size_t>(std::countr_zero(places));
      from = base_ + Places;
    }
  }
  std::uint64_t controlsAt(std::size_t at) const {
    std::uint64_t controls = 0;
    for (std::size_t place = 0; place < Places; place += L::Width) {
      const unsigned below = L::placesBelow(L::load(bytes_ + at + place), LastControlByte + 1);
      controls |= std::uint64_t{below} << place;
    }
    return controls;
  }

  const std::uint8_t* bytes_;
  std::size_t size_;
  std::size_t base_ = 0;
  std::uint64_t controls_ = 0;
};

bool onlySpaces(const std::uint8_t* from, const std::uint8_t* to) {
  for (; from < to; ++from)
    if (*from != Space) return false;
  return true;
}

bool onlyLineEnds(const std::uint8_t* from, const std::uint8_t* to) {
  for (; from < to; ++from)
    if (!isLineEnd(*from)) return false;
  return true;
}

template <class L>
CopiedLines copyLines(const TextLineLayout::Plan& plan, const std::uint8_t* lines,
                      std::size_t available, std::uint8_t* records, std::size_t room) {
  using V = typename L::Vector;
  constexpr std::size_t Width = L::Width;
  // The plan is read into locals first: every byte stored through `records` could otherwise
  // alias it, and the compiler would load it again after each store.
  const std::size_t length = plan.length;
  const std::size_t lastSeparator = length - 1;
  const std::size_t valueEnd = plan.valueEnd;
  const std::size_t covered = plan.covered;
  const std::uint8_t* const blank = plan.blank;
  const std::uint8_t* const highest = plan.highest;
  const std::uint8_t* const keepNone = plan.keep + covered;
  static constexpr auto SpaceRow = [] {
    std::array<std::uint8_t, Width> row{};
    row.fill(Space);
    return row;
  }();
  const V spaces = L::load(SpaceRow.data());
  if (valueEnd == 0 || available < ControlPlaces<L>::Places) return {};
  // The vectors over a line: those of its record, and the one from its last separator.
  const std::size_t reach = std::max(covered, lastSeparator + Width);
  if (available < reach || room < covered) return {};
  ControlPlaces<L> controls(lines, available);
  // The last places a line and a record may start at with room for their vectors.
  const std::uint8_t* const lastIn = lines + (available - reach);
  std::uint8_t* const lastOut = records + (room - covered);
  const std::uint8_t* in = lines;
  std::uint8_t* out = records;
  std::size_t count = 0;
  bool lastFull = false;
  // Lines that end in CR LF, LF or CR alone are counted at the end; others as they come.
  std::size_t otherLines = 0;
  std::uint64_t otherLineEnds = 0;
  while (in <= lastIn && out <= lastOut) {
    // The line ends at its first control byte, and the next begins behind the control bytes
    // that follow.
    std::size_t end;
    std::size_t next;
    if (!controls.find(static_cast<std::size_t>(in - lines), end, next)) break;
    end -= static_cast<std::size_t>(in - lines);
    next -= static_cast<std::size_t>(in - lines);
    // Only a line end counts in a separator place; the steps drop any other control byte
    // there and go on with the line.
    if (end <= lastSeparator && blank[end] == FieldMark && !isLineEnd(in[end])) break;

    // The line's bytes before its end, or before its last separator, over the empty line.
    const bool full = end >= lastSeparator;
    const std::uint8_t* keep = keepNone - (full ? lastSeparator : end);
    // What a line holds from its last separator on is dropped: the steps warn of all but
    // spaces. Mostly one vector holds it.
    const std::size_t tail = full ? end - lastSeparator : 0;
    V wrong = L::both(L::flip(L::load(in + lastSeparator), spaces),
                      L::load(keepNone - std::min(tail, Width)));
    for (std::size_t at = 0; at < covered; at += Width) {
      const V bytes = L::both(L::load(in + at), L::load(keep + at));
      wrong = L::either(wrong, L::subtractOrZero(bytes, L::load(highest + at)));
      L::store(out + at, L::max(bytes, L::load(blank + at)));
    }
    if (!L::isZero(wrong)) break;
    if (tail > Width && !onlySpaces(in + lastSeparator + Width, in + end)) break;
    // A line that ends before its last column closes its record with one FieldMark, and the
    // next record's marks move up one place.
    out[length + full] = RecordMark;
    out[length + full + 1] = FieldMark;

    const bool oneLineEnd =
        next - end == 1 ? isLineEnd(in[end])
                        : next - end == 2 && in[end] == CarriageReturn && in[end + 1] == LineFeed;
    if (!oneLineEnd) {
      // A control byte that is no line end may cut a line, which the steps warn of.
      if (!onlyLineEnds(in + end, in + next)) break;
      ++otherLines;
      for (std::size_t at = end; at < next; ++at)
        if (endsLine(in[at], at > end && in[at - 1] == CarriageReturn)) ++otherLineEnds;
    }
    in += next;
    out += length + full + 2;
    lastFull = full;
    ++count;
  }
  if (count == 0) return {};
  const std::size_t read = static_cast<std::size_t>(in - lines);
  return CopiedLines{count, read,
                     static_cast<std::size_t>(out - records) - (length + lastFull + 2) + valueEnd,
                     length - valueEnd + lastFull, count - otherLines + otherLineEnds};
}

}  // namespace

TextLineLayout::TextLineLayout(const FieldWidths& widths) {
  std::size_t length = 0;
  std::size_t valueEnd = 0;
  for (int field = 0; field < widths.count(); ++field) {
    length += widths[field];
    if (widths[field] > 0) valueEnd = length;
    ++length;
  }
  const std::size_t covered =
      (length + MarksBeyond + Lanes::Width - 1) / Lanes::Width * Lanes::Width;
  blank_.assign(covered, 0);
  highest_.assign(covered, 0xFF);
  std::size_t at = 0;
  for (int field = 0; field < widths.count(); ++field) {
    for (int place = 0; place < widths[field]; ++place, ++at) {
      blank_[at] = Space;
      highest_[at] = FirstMarker - 1;
    }
    blank_[at] = FieldMark;
    // A separator place holds a space: anything else is dropped, and the steps warn of it.
    if (at + 1 < length) highest_[at] = Space;
    ++at;
  }
  blank_[length] = FieldMark;
  blank_[length + 1] = RecordMark;
  blank_[length + 2] = FieldMark;
  keep_.assign(covered, 0xFF);
  keep_.resize(2 * covered, 0);
  plan_ = Plan{length, valueEnd, covered, blank_.data(), highest_.data(), keep_.data()};
}

std::size_t TextLineLayout::runRoom() const {
  return plan_.covered;
}

CopiedLines TextLineLayout::copyToRecords(std::span<const std::uint8_t> lines,
                                          std::span<std::uint8_t> records) const {
  if (plan_.length == 0) return {};
  return copyLines<Lanes>(plan_, lines.data(), lines.size(), records.data(), records.size());
}

}  // namespace tc
