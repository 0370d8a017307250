// Database and pattern files to CSV. The file is read as the text conversion reads it: every
// field starts with a byte that is dropped, a value ends at its width or at a mark, and field
// numbers behind the header have width zero; only the way the fields are written differs.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "convert/csv_conversions.h"
#include "convert/record_lines.h"
#include "convert/vector_lanes.h"

namespace tc {
namespace {

constexpr std::uint8_t Comma = ',';
constexpr std::uint8_t Quote = '"';
constexpr std::uint8_t CsvRowEnd[] = {CarriageReturn, LineFeed};
constexpr std::uint8_t EmptyQuoted[] = {Quote, Quote};

// The bytes that make a field quoted wherever they stand.
constexpr auto QuotedFor = [] {
  std::array<bool, 256> quoted{};
  for (std::uint8_t byte : {Comma, Quote, CarriageReturn, LineFeed}) quoted[byte] = true;
  return quoted;
}();

std::span<const std::uint8_t> withoutTrailingSpaces(std::span<const std::uint8_t> bytes) {
  std::size_t length = bytes.size();
  while (length > 0 && bytes[length - 1] == Space) --length;
  return bytes.first(length);
}

bool needsQuotes(std::span<const std::uint8_t> field) {
  if (field.empty()) return false;
  if (field.front() == Space) return true;  // the end has no spaces left
  bool quoted = false;
  for (std::uint8_t byte : field) quoted |= QuotedFor[byte];
  return quoted;
}

// The same steps a word at a time, for fields inside the reader's buffer: they may read up
// to a word behind their bytes.
using Word = std::uint64_t;
constexpr Word Ones = 0x0101010101010101;
constexpr Word Highs = Ones * 0x80;
constexpr Word Spaces8 = Ones * Space;

Word loadWord(const std::uint8_t* at) {
  Word word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// High bits where `word` may hold a zero byte; the lowest one flagged is one.
constexpr Word zeroBytes(Word word) {
  return (word - Ones) & ~word & Highs;
}

// Bit 7 of each byte of `word` that is a mark ending a value, RecordMark to FieldMark: such
// a byte has bit 7 set, and its low seven bits plus 6 reach bit 7 where those plus 3 do not.
constexpr Word valueEnds(Word word) {
  constexpr Word Low7 = Ones * 0x7F;
  static_assert(RecordMark == 0xFA && EndMark == 0xFB && FieldMark == 0xFC);
  const Word low = word & Low7;
  return word & (low + Ones * 6) & ~(low + Ones * 3) & Highs;
}

// The length of a value of at most `width` bytes: up to the first mark. Reads whole words.
std::size_t valueLength(const std::uint8_t* bytes, std::size_t width) {
  if constexpr (std::endian::native != std::endian::little) {
    return textRun(std::span(bytes, width + 1), width);
  } else {
    for (std::size_t at = 0; at < width; at += sizeof(Word)) {
      const Word marks = valueEnds(loadWord(bytes + at));
      if (marks != 0)
        return std::min(width, at + static_cast<std::size_t>(std::countr_zero(marks)) / 8);
    }
    return width;
  }
}

std::size_t trimmedLength(const std::uint8_t* bytes, std::size_t length) {
  while (length >= sizeof(Word) && loadWord(bytes + length - sizeof(Word)) == Spaces8)
    length -= sizeof(Word);
  while (length > 0 && bytes[length - 1] == Space) --length;
  return length;
}

// The bytes of a word, by how many of its first ones are kept.
constexpr auto LowBytes = [] {
  std::array<Word, sizeof(Word) + 1> masks{};
  for (std::size_t count = 0; count < sizeof(Word); ++count)
    masks[count] = (Word{1} << (8 * count)) - 1;
  masks[sizeof(Word)] = ~Word{0};
  return masks;
}();

// High bits where `word` may hold a byte that makes a field quoted; the lowest is one.
constexpr Word quoteBytes(Word word) {
  return zeroBytes(word ^ (Ones * Comma)) | zeroBytes(word ^ (Ones * Quote)) |
         zeroBytes(word ^ (Ones * CarriageReturn)) | zeroBytes(word ^ (Ones * LineFeed));
}

bool needsQuotesInBuffer(const std::uint8_t* bytes, std::size_t length) {
  if constexpr (std::endian::native != std::endian::little) {
    return needsQuotes(std::span(bytes, length));
  } else {
    if (length == 0) return false;
    if (bytes[0] == Space) return true;
    Word found = 0;
    for (std::size_t at = 0; at < length; at += sizeof(Word)) {
      const Word word = loadWord(bytes + at);
      // Only the bytes of the field count: in memory order, the low ones of the word.
      Word hits = quoteBytes(word);
      if (length - at < sizeof(Word)) hits &= LowBytes[length - at];
      found |= hits;
    }
    return found != 0;
  }
}

// Values up to this wide are looked at in vectors, a bit for each byte.
constexpr std::size_t MaskedWidth = 64;

// The `count` low bits set, up to all 64.
constexpr std::uint64_t lowBits(std::size_t count) {
  return count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
}

struct FieldBits {
  std::uint64_t marks = 0;   // RecordMark, EndMark, FieldMark
  std::uint64_t text = 0;    // no space
  std::uint64_t quotes = 0;  // a byte that makes the field quoted
};

template <std::uint8_t Byte>
constexpr std::array<std::uint8_t, 16> Splat = [] {
  std::array<std::uint8_t, 16> bytes{};
  bytes.fill(Byte);
  return bytes;
}();

// The bits of the bytes from `at` up to `width`, bit i for the byte at i; bits behind the
// width may be set too. Reads whole vectors.
FieldBits fieldBits(const std::uint8_t* at, std::size_t width) {
  FieldBits bits;
  const auto same = [](Lanes::Vector v, const std::array<std::uint8_t, 16>& splat) {
    return Lanes::placesBelow(Lanes::flip(v, Lanes::load(splat.data())), 1);
  };
  constexpr unsigned AllPlaces = (1u << Lanes::Width) - 1;
  for (std::size_t offset = 0; offset < width; offset += Lanes::Width) {
    const Lanes::Vector v = Lanes::load(at + offset);
    // A mark less RecordMark is 0 to 2; HeaderEnd, which is text in a value, 3.
    const Lanes::Vector fromMarks = Lanes::subtract(v, Lanes::load(Splat<RecordMark>.data()));
    const unsigned marks = Lanes::placesBelow(fromMarks, 4) & ~same(fromMarks, Splat<3>);
    const unsigned text = ~same(v, Splat<Space>) & AllPlaces;
    const unsigned quotes = same(v, Splat<Comma>) | same(v, Splat<Quote>) |
                            same(v, Splat<CarriageReturn>) | same(v, Splat<LineFeed>);
    bits.marks |= std::uint64_t{marks} << offset;
    bits.text |= std::uint64_t{text} << offset;
    bits.quotes |= std::uint64_t{quotes} << offset;
  }
  return bits;
}

// Copies `length` bytes in blocks of 32, writing up to a block behind them.
constexpr std::size_t Block = 32;
void copyBlocks(std::uint8_t* out, const std::uint8_t* in, std::size_t length) {
  std::size_t at = 0;
  do {
    std::memcpy(out + at, in + at, Block);
    at += Block;
  } while (at < length);
}

// A field inside the buffer starts at least this far before its end, and this much room is
// left for its CSV: a value, every byte of it a doubled quote, its quotes and comma, a row
// end, and the blocks written behind them.
constexpr std::size_t InBufferInput = 1 + UINT8_MAX + Block + sizeof(Word);
constexpr std::size_t InBufferOutput = 2 * UINT8_MAX + 8 + Block;

class BinaryToCsv {
 public:
  BinaryToCsv(ByteReader& input, ByteWriter& output, ContentWarnings* warnings)
      : input_(input), output_(output), warnings_(warnings) {}

  ConversionResult run(TableKind kind) {
    switch (convertHeader()) {
      case Header::Refused:
        return refusal_;
      case Header::Truncated:
        endRow(true);
        if (fields_ > 0) output_.write(CsvRowEnd);
        cutShort(ContentNotice::HeaderCutShort);
        return std::nullopt;
      case Header::Complete:
        break;
    }
    output_.write(CsvRowEnd);
    if (kind == TableKind::Database && !convertRecords()) cutShort(ContentNotice::DataCutShort);
    return std::nullopt;
  }

 private:
  enum class Header { Complete, Truncated, Refused };
  enum class ValueEnd { Full, FieldMark, RecordMark, EndMark, InputEnded };
  struct Value {
    std::span<const std::uint8_t> bytes;
    ValueEnd end;
  };

  Header convertHeader() {
    for (int field = 0;; ++field) {
      if (input_.atEnd()) return Header::Truncated;
      if (field == MaxFields) {
        refusal_ =
            ContentError{.problem = ContentProblem::TooManyFields, .byteOffset = input_.offset()};
        return Header::Refused;
      }
      widths_.add(input_.get());
      if (input_.atEnd()) return Header::Truncated;
      widths_.widen(input_.get());
      // The name runs to the column's width or to the byte that ends the descriptor; behind
      // a full name the next byte ends it, whatever it is.
      const int width = widths_[field];
      std::size_t length = 0;
      bool ended = false;
      bool last = false;
      while (static_cast<int>(length) < width) {
        if (input_.atEnd()) break;
        const std::uint8_t byte = input_.get();
        if (byte == DescriptorSeparator || byte == HeaderEnd) {
          ended = true;
          last = byte == HeaderEnd;
          break;
        }
        cell_[length++] = byte;
      }
      if (!ended && !input_.atEnd()) {
        ended = true;
        last = input_.get() == HeaderEnd;
      }
      putField(std::span(cell_).first(length));
      ++fields_;
      if (!ended) return Header::Truncated;
      if (last) {
        endRow(true);
        return Header::Complete;
      }
    }
  }

  // False when the input ended inside the records, before an EndMark.
  bool convertRecords() {
    if (input_.atEnd() || input_.get() == EndMark) return true;
    int field = 0;
    for (;;) {
      switch (convertFieldsInBuffer(field)) {
        case InBuffer::Ended:
          return true;
        case InBuffer::BufferEnd:
          break;
      }
      if (input_.atEnd()) {
        endRow(false);
        return false;
      }
      const std::uint8_t start = input_.get();
      if (start == RecordMark || start == EndMark) {
        endRow(false);
        if (start == EndMark) return true;
        field = 0;
        continue;
      }
      const Value value = takeValue(widths_[field]);
      if (field < widths_.count()) putField(value.bytes);
      if (!value.bytes.empty()) lineHasText_ = true;
      switch (value.end) {
        case ValueEnd::Full:
        case ValueEnd::FieldMark:
          lineHasText_ = true;  // the value was padded to its column
          field = nextField(field);
          continue;
        case ValueEnd::RecordMark:
          endRow(false);
          field = 0;
          continue;
        case ValueEnd::EndMark:
          endRow(false);
          return true;
        case ValueEnd::InputEnded:
          endRow(false);
          return false;
      }
    }
  }

  enum class InBuffer { Ended, BufferEnd };

  // The steps of convertRecords() on raw bytes, while the reader's buffer holds a whole field
  // and the writer's has room for its CSV.
  InBuffer convertFieldsInBuffer(int& fieldNumber) {
    std::span<const std::uint8_t> window = input_.window();
    if (window.size() < InBufferInput || output_.capacity() < InBufferOutput)
      return InBuffer::BufferEnd;
    std::span<std::uint8_t> room = output_.room(InBufferOutput);
    const std::uint8_t* in = window.data();
    const std::uint8_t* const inLast = window.data() + (window.size() - InBufferInput);
    std::uint8_t* out = room.data();
    std::uint8_t* const outLast = room.data() + (room.size() - InBufferOutput);
    const int fields = widths_.count();
    int field = fieldNumber;
    int rowFields = rowFields_;
    bool firstEmpty = firstEmpty_;
    bool lineHasText = lineHasText_;
    InBuffer stop = InBuffer::BufferEnd;
    auto endRow = [&] {
      if (rowFields == 1 && firstEmpty) {
        if (lineHasText) {
          *out++ = Quote;
          *out++ = Quote;
        } else {
          rowFields = 0;
        }
      }
      if (rowFields > 0) {
        *out++ = CarriageReturn;
        *out++ = LineFeed;
      }
      rowFields = 0;
      lineHasText = false;
      field = 0;
    };
    while (in <= inLast && out <= outLast) {
      const std::uint8_t start = *in++;
      if (start == RecordMark || start == EndMark) {
        endRow();
        if (start == EndMark) {
          stop = InBuffer::Ended;
          break;
        }
        continue;
      }
      const std::size_t width = widths_[field];
      std::size_t length = 0;
      std::size_t trimmed = 0;
      bool quoted = false;
      if (width <= sizeof(Word) && std::endian::native == std::endian::little) {
        // A narrow value in one word, without a branch on its bytes.
        const Word word = loadWord(in);
        // A value mostly fills its column: where no mark ends it early, the place of the next
        // field does not wait for the bits of this one. Its text ends behind its last byte
        // that is no space, counted without a branch: no such byte counts as 64 zero bits.
        const Word marks = valueEnds(word) & LowBytes[width];
        length = marks == 0 ? width : static_cast<std::size_t>(std::countr_zero(marks)) / 8;
        const Word text = (word ^ Spaces8) & LowBytes[length];
        trimmed = static_cast<std::size_t>(64 - std::countl_zero(text | 1) + 7) / 8 - (text == 0);
        quoted = ((quoteBytes(word) & LowBytes[trimmed]) != 0) |
                 ((trimmed != 0) & ((word & 0xFF) == Space));
      } else if (width <= MaskedWidth) {
        const FieldBits bits = fieldBits(in, width);
        const std::uint64_t marks = bits.marks & lowBits(width);
        length = marks == 0 ? width : static_cast<std::size_t>(std::countr_zero(marks));
        const std::uint64_t text = bits.text & lowBits(length);
        trimmed = static_cast<std::size_t>(64 - std::countl_zero(text | 1)) - (text == 0);
        quoted = ((bits.quotes & lowBits(trimmed)) != 0) | ((trimmed != 0) & (in[0] == Space));
      } else {
        length = valueLength(in, width);
        trimmed = trimmedLength(in, length);
        quoted = needsQuotesInBuffer(in, trimmed);
      }
      if (field < fields) {
        *out = Comma;
        out += rowFields > 0 ? 1 : 0;
        ++rowFields;
        firstEmpty = rowFields == 1 && trimmed == 0;
        if (quoted) {
          out = putQuoted(out, std::span(in, trimmed));
        } else {
          copyBlocks(out, in, trimmed);
          out += trimmed;
        }
      }
      // A full value moves on by its width, which is known before its bits are.
      if (length == width) [[likely]] {
        in += width;
        lineHasText = true;
        field = nextField(field);
        continue;
      }
      lineHasText = lineHasText || length > 0;
      in += length;
      if (*in == FieldMark) {
        lineHasText = true;
        field = nextField(field);
        continue;
      }
      const std::uint8_t mark = *in++;
      endRow();
      if (mark == EndMark) {
        stop = InBuffer::Ended;
        break;
      }
    }
    input_.skip(static_cast<std::size_t>(in - window.data()));
    output_.advance(static_cast<std::size_t>(out - room.data()));
    fieldNumber = field;
    rowFields_ = rowFields;
    firstEmpty_ = firstEmpty;
    lineHasText_ = lineHasText;
    return stop;
  }

  static std::uint8_t* putQuoted(std::uint8_t* out, std::span<const std::uint8_t> field) {
    *out++ = Quote;
    for (std::uint8_t byte : field) {
      *out++ = byte;
      if (byte == Quote) *out++ = Quote;
    }
    *out++ = Quote;
    return out;
  }

  // Up to `width` value bytes, in place in the reader's buffer where it holds them, else
  // gathered across its ends. A FieldMark that ends the value is left to open the next field.
  Value takeValue(int width) {
    const auto wanted = static_cast<std::size_t>(width);
    std::size_t length = 0;
    bool gathered = false;
    for (;;) {
      std::span<const std::uint8_t> window = input_.window();
      if (window.empty()) return {std::span(value_).first(length), ValueEnd::InputEnded};
      const std::size_t limit = std::min(window.size(), wanted - length);
      const std::size_t run = textRun(window, limit);
      input_.skip(run);
      std::span<const std::uint8_t> bytes = window.first(run);
      if (gathered || (run == limit && run < wanted)) {
        std::memcpy(value_.data() + length, window.data(), run);
        gathered = true;
        bytes = std::span(value_).first(length + run);
      }
      length += run;
      if (length == wanted) return {bytes, ValueEnd::Full};
      if (run == limit) continue;  // the buffer ended inside the value
      const std::uint8_t mark = window[run];
      if (mark == FieldMark) return {bytes, ValueEnd::FieldMark};
      input_.skip(1);
      return {bytes, mark == RecordMark ? ValueEnd::RecordMark : ValueEnd::EndMark};
    }
  }

  void putField(std::span<const std::uint8_t> bytes) {
    if (rowFields_ > 0) output_.put(Comma);
    ++rowFields_;
    const std::span<const std::uint8_t> field = withoutTrailingSpaces(bytes);
    firstEmpty_ = rowFields_ == 1 && field.empty();
    if (!needsQuotes(field)) {
      output_.write(field);
      return;
    }
    output_.put(Quote);
    for (std::span<const std::uint8_t> rest = field; !rest.empty();) {
      const auto quote = std::find(rest.begin(), rest.end(), Quote);
      const auto run = static_cast<std::size_t>(quote - rest.begin());
      output_.write(rest.first(run));
      if (quote == rest.end()) break;
      output_.put(Quote);
      output_.put(Quote);
      rest = rest.subspan(run + 1);
    }
    output_.put(Quote);
  }

  // A record whose text line would be empty is left out, as the text reader skips empty
  // lines; a row of one empty field is written "" so that it is no empty line either.
  void endRow(bool header) {
    if (rowFields_ == 1 && firstEmpty_) {
      if (header || lineHasText_)
        output_.write(EmptyQuoted);
      else
        rowFields_ = 0;
    }
    if (rowFields_ > 0 && !header) output_.write(CsvRowEnd);
    rowFields_ = 0;
    lineHasText_ = false;
  }

  void cutShort(ContentNotice notice) {
    if (warnings_ != nullptr)
      warnings_->add(ContentWarning{.notice = notice, .byteOffset = input_.offset()});
  }

  ByteReader& input_;
  ByteWriter& output_;
  ContentWarnings* warnings_;
  FieldWidths widths_;
  int fields_ = 0;
  std::array<std::uint8_t, MostPadding> cell_{};
  std::array<std::uint8_t, MostPadding> value_{};
  int rowFields_ = 0;
  bool firstEmpty_ = false;
  bool lineHasText_ = false;
  ContentError refusal_;
};

}  // namespace

ConversionResult convertBinaryToCsv(ByteReader& input, ByteWriter& output, TableKind kind,
                                    ContentWarnings* warnings) {
  return BinaryToCsv(input, output, warnings).run(kind);
}

}  // namespace tc
