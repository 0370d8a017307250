// The in-buffer field steps: marks found a 64-byte block at a time, a word at a time within
// it, values and padding copied in whole blocks.
#include "convert/record_lines.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tc {
namespace {

using Word = std::uint64_t;

// Bit 7 of each byte of `word` that is a mark ending a value, RecordMark to FieldMark; the
// marker values above them pass through as text. Such a byte has bit 7 set and its low seven
// bits plus 6 reach bit 7 while those plus 3 do not, from 0x7A to 0x7C; neither sum carries
// into the next byte.
constexpr Word valueEnds(Word word) {
  constexpr Word Low7 = 0x7F7F7F7F7F7F7F7F;
  constexpr Word High = 0x8080808080808080;
  constexpr Word Six = 0x0606060606060606;
  constexpr Word Three = 0x0303030303030303;
  static_assert(RecordMark == 0xFA && EndMark == 0xFB && FieldMark == 0xFC);
  const Word low = word & Low7;
  return word & (low + Six) & ~(low + Three) & High;
}

// The place in its word of the first byte whose bit 7 `marks` holds.
std::size_t firstMarked(Word marks) {
  return static_cast<std::size_t>(std::endian::native == std::endian::little
                                      ? std::countr_zero(marks)
                                      : std::countl_zero(marks)) /
         8;
}

// The bits that valueEnds() leaves, one for each byte in the order of the bytes in memory,
// from bit 0 on: each byte's bit is moved to its own place in the top byte, without carries.
std::uint32_t gatherMarks(Word marks) {
  constexpr Word Gather =
      std::endian::native == std::endian::little ? 0x0102040810204080 : 0x8040201008040201;
  return static_cast<std::uint32_t>(((marks >> 7) * Gather) >> 56);
}

Word loadWord(const std::uint8_t* at) {
  Word word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// The bytes read and written at a time, also past what a field takes and gives.
constexpr std::size_t Block = 4 * sizeof(Word);
constexpr std::size_t ScanBlock = 64;
static_assert(FieldInput == 1 + UINT8_MAX + ScanBlock && FieldOutput == MostPadding + Block);

// The marks that end values, found a block ahead of the fields that need them: where a value
// ends then waits on no load of its bytes, only on the bits of the block.
class MarkScan {
 public:
  explicit MarkScan(const std::uint8_t* from) : at_(from), marks_(marksIn(from)) {}

  // The first mark from `from` on, or `limit` where none comes before it. `from` never moves
  // back, and the block from each place scanned is buffered.
  const std::uint8_t* find(const std::uint8_t* from, const std::uint8_t* limit) {
    auto offset = static_cast<std::size_t>(from - at_);
    if (offset >= ScanBlock) [[unlikely]] {
      at_ = from;
      marks_ = marksIn(from);
      offset = 0;
    }
    for (;;) {
      const std::uint64_t ahead = marks_ >> offset;
      if (ahead != 0) [[likely]]
        return std::min(from + std::countr_zero(ahead), limit);
      if (at_ + ScanBlock >= limit) return limit;
      at_ += ScanBlock;
      marks_ = marksIn(at_);
      from = at_;
      offset = 0;
    }
  }

 private:
  // Bit i for the byte at i.
  static std::uint64_t marksIn(const std::uint8_t* at) {
    std::uint64_t marks = 0;
    for (std::size_t word = 0; word < ScanBlock / sizeof(Word); ++word) {
      const Word bytes = loadWord(at + word * sizeof(Word));
      marks |= std::uint64_t{gatherMarks(valueEnds(bytes))} << (word * sizeof(Word));
    }
    return marks;
  }

  const std::uint8_t* at_;
  std::uint64_t marks_;
};

// Copies the `width` bytes of a column in whole blocks, the mark behind a short value and
// whatever follows it included; the padding goes over those.
void copyColumn(const std::uint8_t* in, std::size_t width, std::uint8_t* out) {
  std::size_t at = 0;
  do {
    std::memcpy(out + at, in + at, Block);
    at += Block;
  } while (at < width);
}

std::uint8_t* putSpaces(std::uint8_t* out, std::size_t count) {
  std::size_t at = 0;
  do {
    std::memcpy(out + at, Spaces.data(), Block);
    at += Block;
  } while (at < count);
  return out + count;
}

std::uint8_t* putLineEnd(std::uint8_t* out) {
  std::memcpy(out, TextLineEnd, sizeof TextLineEnd);
  return out + sizeof TextLineEnd;
}

}  // namespace

// A word at a time where the window holds one.
std::size_t textRun(std::span<const std::uint8_t> window, std::size_t limit) {
  std::size_t run = 0;
  while (run < limit && window.size() - run >= sizeof(Word)) {
    Word marks = valueEnds(loadWord(window.data() + run));
    if (marks != 0) return std::min(run + firstMarked(marks), limit);
    run += sizeof(Word);
  }
  while (run < limit && window[run] != RecordMark && window[run] != EndMark &&
         window[run] != FieldMark)
    ++run;
  return std::min(run, limit);
}

FieldsStop convertFields(FieldsInBuffer& at, const std::uint8_t* inLast, std::uint8_t* outLast,
                         const std::uint8_t* columns) {
  const std::uint8_t* in = at.in;
  std::uint8_t* out = at.out;
  int field = at.field;
  std::uint64_t records = 0;
  std::uint64_t skip = at.skip;
  FieldsStop stop = FieldsStop::BufferEnd;
  MarkScan marks(in);
  while (in <= inLast && out <= outLast) {
    const std::uint8_t start = *in++;
    std::size_t width = columns[static_cast<std::size_t>(field)];
    if (start != RecordMark) [[likely]] {
      if (start == EndMark) [[unlikely]] {
        *out++ = Space;
        stop = FieldsStop::Ended;
        break;
      }
      const std::uint8_t* valueEnd = marks.find(in, in + width);
      copyColumn(in, width, out);
      const auto length = static_cast<std::size_t>(valueEnd - in);
      in = valueEnd;
      out += length;
      if (length == width || *in == FieldMark) [[likely]] {
        out = putSpaces(out, width + 1 - length);
        field = nextField(field);
        continue;
      }
      if (*in++ == EndMark) {
        *out++ = Space;
        stop = FieldsStop::Ended;
        break;
      }
    }
    // A RecordMark, in place of the field's first byte or behind its short value.
    out = putLineEnd(out);
    field = 0;
    ++records;
    if (skip == 0) {
      stop = FieldsStop::RecordStart;
      break;
    }
    --skip;
  }
  at = FieldsInBuffer{in, out, field, records, skip};
  return stop;
}

}  // namespace tc
