// The layout of a text line's record, and the loop that copies lines into records.
#include "convert/text_line_copy.h"

#include <algorithm>
#include <array>

#include "convert/vector_lanes.h"

namespace tc {
namespace {

// The marks the last record of a run may hold beyond its columns: the doubled closing
// FieldMark, then the next record's RecordMark and FieldMark.
constexpr std::size_t MarksBeyond = 3;

bool onlySpaces(const std::uint8_t* from, const std::uint8_t* to) {
  return std::all_of(from, to, [](std::uint8_t byte) { return byte == Space; });
}

bool onlyLineEnds(const std::uint8_t* from, const std::uint8_t* to) {
  return std::all_of(from, to, isLineEnd);
}

}  // namespace

TextLineLayout::TextLineLayout(const FieldWidths& widths) {
  for (int field = 0; field < widths.count(); ++field) {
    length_ += widths[field];
    if (widths[field] > 0) valueEnd_ = length_;
    ++length_;
  }
  const std::size_t covered =
      (length_ + MarksBeyond + Lanes::Width - 1) / Lanes::Width * Lanes::Width;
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
    if (at + 1 < length_) highest_[at] = Space;
    ++at;
  }
  blank_[length_] = FieldMark;
  blank_[length_ + 1] = RecordMark;
  blank_[length_ + 2] = FieldMark;
  keep_.assign(covered, 0xFF);
  keep_.resize(2 * covered, 0);
}

CopiedLines TextLineLayout::copyToRecords(std::span<const std::uint8_t> lines,
                                          std::span<std::uint8_t> records) const {
  using V = Lanes::Vector;
  constexpr std::size_t Width = Lanes::Width;
  // In locals: every byte stored through `out` could otherwise alias the layout, and the
  // compiler would load it again after each store.
  const std::size_t length = length_;
  const std::size_t valueEnd = valueEnd_;
  const std::size_t covered = blank_.size();
  const std::uint8_t* const blank = blank_.data();
  const std::uint8_t* const highest = highest_.data();
  const std::uint8_t* const keepNone = keep_.data() + covered;
  if (valueEnd == 0) return {};
  const std::size_t lastSeparator = length - 1;
  const V spaces = Lanes::repeat(Space);
  // The vectors over a line: those of its record, and the one from its last separator.
  const std::size_t reach = std::max(covered, lastSeparator + Width);
  if (lines.size() < std::max(reach, OutsidePlaces::Block) || records.size() < covered) return {};
  const std::uint8_t* const limit = lines.data() + lines.size();
  // The last places a line and a record may start at with room for their vectors.
  const std::uint8_t* const lastIn = limit - reach;
  std::uint8_t* const lastOut = records.data() + (records.size() - covered);
  const std::uint8_t* in = lines.data();
  std::uint8_t* out = records.data();
  // Lines end at the control bytes, and a block can be read from any place before this.
  OutsidePlaces controls(in, LastControlByte + 1, 0xFF);
  const std::uint8_t* const lastBlock = limit - OutsidePlaces::Block;
  std::size_t count = 0;
  std::uint64_t lineEnds = 0;
  bool lastFull = false;
  while (in <= lastIn && out <= lastOut) {
    // The line ends at its first control byte, and the next begins behind the control bytes
    // that follow.
    const std::uint8_t* lineEnd;
    const std::uint8_t* nextLine;
    if (!controls.findGap(in, lastBlock, lineEnd, nextLine)) break;
    const auto end = static_cast<std::size_t>(lineEnd - in);
    const auto next = static_cast<std::size_t>(nextLine - in);
    // Only a line end counts in a separator place; the steps drop any other control byte
    // there and go on with the line.
    if (end <= lastSeparator && blank[end] == FieldMark && !isLineEnd(in[end])) break;
    // Mostly one line end stands between two lines. A control byte that is no line end may
    // cut a line, which the steps warn of.
    const std::size_t between = next - end;
    const bool oneLineEnd =
        between == 1 ? isLineEnd(in[end])
                     : between == 2 && in[end] == CarriageReturn && in[end + 1] == LineFeed;
    if (!oneLineEnd && !onlyLineEnds(in + end, in + next)) break;

    // The line's bytes before its end, or before its last separator, over the empty line.
    const bool full = end >= lastSeparator;
    const std::uint8_t* keep = keepNone - (full ? lastSeparator : end);
    // What a line holds from its last separator on is dropped: the steps warn of all but
    // spaces. Mostly one vector holds it.
    const std::size_t tail = full ? end - lastSeparator : 0;
    V wrong = Lanes::both(Lanes::flip(Lanes::load(in + lastSeparator), spaces),
                          Lanes::load(keepNone - std::min(tail, Width)));
    for (std::size_t at = 0; at < covered; at += Width) {
      const V bytes = Lanes::both(Lanes::load(in + at), Lanes::load(keep + at));
      wrong = Lanes::either(wrong, Lanes::subtractOrZero(bytes, Lanes::load(highest + at)));
      Lanes::store(out + at, Lanes::max(bytes, Lanes::load(blank + at)));
    }
    if (!Lanes::isZero(wrong)) break;
    if (tail > Width && !onlySpaces(in + lastSeparator + Width, in + end)) break;
    // A line that ends before its last column closes its record with one FieldMark, and the
    // next record's marks move up one place.
    out[length + full] = RecordMark;
    out[length + full + 1] = FieldMark;
    lineEnds += oneLineEnd ? 1 : countLineEnds(in + end, between);
    in += next;
    out += length + full + 2;
    lastFull = full;
    ++count;
  }
  if (count == 0) return {};
  CopiedLines run;
  run.records = count;
  run.lineEnds = lineEnds;
  run.read = static_cast<std::size_t>(in - lines.data());
  run.written = static_cast<std::size_t>(out - records.data()) - (length + lastFull + 2) + valueEnd;
  run.marksBehind = length - valueEnd + lastFull;
  return run;
}

}  // namespace tc
