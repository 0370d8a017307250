// Decoding UTF-8 to code page bytes and encoding them back, with a table for each direction.
#include "convert/utf8_text.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "formats/table_format.h"

namespace tc {
namespace {

using Form = std::array<std::uint8_t, MaxUtf8Length>;
using Forms = std::array<Form, 256>;

constexpr std::uint64_t Ones = 0x0101010101010101;
constexpr std::uint64_t Highs = Ones * 0x80;

constexpr std::size_t encode(char32_t point, std::uint8_t* out) {
  if (point < 0x80) {
    out[0] = static_cast<std::uint8_t>(point);
    return 1;
  }
  if (point < 0x800) {
    out[0] = static_cast<std::uint8_t>(0xC0 | (point >> 6));
    out[1] = static_cast<std::uint8_t>(0x80 | (point & 0x3F));
    return 2;
  }
  if (point < 0x10000) {
    out[0] = static_cast<std::uint8_t>(0xE0 | (point >> 12));
    out[1] = static_cast<std::uint8_t>(0x80 | ((point >> 6) & 0x3F));
    out[2] = static_cast<std::uint8_t>(0x80 | (point & 0x3F));
    return 3;
  }
  out[0] = static_cast<std::uint8_t>(0xF0 | (point >> 18));
  out[1] = static_cast<std::uint8_t>(0x80 | ((point >> 12) & 0x3F));
  out[2] = static_cast<std::uint8_t>(0x80 | ((point >> 6) & 0x3F));
  out[3] = static_cast<std::uint8_t>(0x80 | (point & 0x3F));
  return 4;
}

// Each byte's UTF-8 form, its length in the last place: the characters of both code pages
// take at most three bytes.
constexpr Forms makeForms(CodePage page) {
  Forms forms{};
  for (int byte = 0; byte < 256; ++byte) {
    Form& form = forms[static_cast<std::size_t>(byte)];
    form[3] = static_cast<std::uint8_t>(
        encode(toUnicode(page, static_cast<std::uint8_t>(byte)), form.data()));
  }
  return forms;
}
constexpr Forms Cp866Forms = makeForms(CodePage::Cp866);
constexpr Forms Cp437Forms = makeForms(CodePage::Cp437);
static_assert(Cp866Forms[0x80][3] == 2 && Cp866Forms[0xB0][3] == 3 && Cp437Forms[0xFC][3] == 3);

// Code page bytes by code point: every character of the two pages lies below 0x10000.
class ByteTable {
 public:
  explicit ByteTable(CodePage page) {
    for (std::size_t i = 0; i < 128; ++i)
      bytes_[highHalf(page)[i]] = static_cast<std::uint8_t>(0x80 + i);
  }
  const std::uint8_t* data() const { return bytes_.data(); }

 private:
  std::array<std::uint8_t, 0x10000> bytes_{};
};

const std::uint8_t* byteTable(CodePage page) {
  if (page == CodePage::Cp866) {
    static const ByteTable table(CodePage::Cp866);
    return table.data();
  }
  static const ByteTable table(CodePage::Cp437);
  return table.data();
}

enum class Step { Character, Invalid, Incomplete };

struct Sequence {
  Step step;
  std::size_t length;  // of the character; of the bytes refused or waiting
  char32_t point = 0;
};

// The character at `bytes`, a lead byte above 0x7F. Overlong forms, surrogates and points
// above 0x10FFFF are invalid; an invalid sequence is as long as its bytes that could begin
// a character, at least one.
Sequence readSequence(const std::uint8_t* bytes, std::size_t available) {
  const std::uint8_t lead = bytes[0];
  std::size_t length = 0;
  char32_t point = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  // Below 0xC2 a continuation byte or an overlong form; above 0xF4 no lead byte at all.
  if (lead < 0xC2 || lead > 0xF4) return {Step::Invalid, 1};
  if (lead < 0xE0) {
    length = 2;
    point = lead & 0x1Fu;
  } else if (lead < 0xF0) {
    length = 3;
    point = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else {
    length = 4;
    point = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (k == available) return {Step::Incomplete, k};
    const std::uint8_t next = bytes[k];
    if (next < low || next > high) return {Step::Invalid, k};
    low = 0x80;
    high = 0xBF;
    point = (point << 6) | (next & 0x3Fu);
  }
  return {Step::Character, length, point};
}

constexpr char32_t ByteOrderMark = 0xFEFF;

}  // namespace

std::size_t encodeUtf8(char32_t point, std::uint8_t* out) {
  return encode(point, out);
}

std::optional<std::uint8_t> codePageByte(CodePage page, char32_t point) {
  if (point < 0x80 || point >= 0x10000) return std::nullopt;
  const std::uint8_t byte = byteTable(page)[point];
  if (byte == 0) return std::nullopt;
  return byte;
}

Utf8DecodingInput::Utf8DecodingInput(std::unique_ptr<InputFile> file, CodePage page,
                                     std::optional<EncodingError>& fault)
    : file_(std::move(file)), toByte_(byteTable(page)), fault_(fault) {}

ReadResult Utf8DecodingInput::read(std::uint8_t* buffer, std::size_t capacity) {
  if (capacity < MaxUtf8Length) return {0, EINVAL};
  while (!ended_) {
    std::memcpy(buffer, carry_.data(), carried_);
    const std::size_t held = carried_;
    carried_ = 0;
    ReadResult got = file_->read(buffer + held, capacity - held);
    if (got.error != 0) return got;
    if (got.count == 0 && held == 0) {
      ended_ = true;
      break;
    }
    // A read that gave only part of a character, or only the byte order mark, makes
    // nothing: the next read goes on with it.
    const std::size_t made = decode(buffer, held + got.count, got.count == 0);
    if (made > 0 || ended_) return {made, 0};
  }
  return {0, 0};
}

std::size_t Utf8DecodingInput::decode(std::uint8_t* bytes, std::size_t count, bool fileEnded) {
  // The code page bytes are written over the UTF-8 they come from: never ahead of it, as no
  // character takes less than one byte.
  std::size_t i = 0;
  std::size_t made = 0;
  while (i < count) {
    while (i + 8 <= count) {
      std::uint64_t word;
      std::memcpy(&word, bytes + i, sizeof word);
      if ((word & Highs) != 0) break;
      std::memcpy(bytes + made, &word, sizeof word);
      i += 8;
      made += 8;
    }
    if (i == count) break;
    const std::uint8_t lead = bytes[i];
    if (lead < 0x80) {
      bytes[made++] = lead;
      ++i;
      continue;
    }
    if (lead >= 0xC2 && lead < 0xE0 && i + 1 < count && (bytes[i + 1] & 0xC0) == 0x80) {
      const std::uint8_t byte = toByte_[((lead & 0x1Fu) << 6) | (bytes[i + 1] & 0x3Fu)];
      if (byte != 0) {
        bytes[made++] = byte;
        i += 2;
        continue;
      }
    }
    const Sequence sequence = readSequence(bytes + i, count - i);
    if (sequence.step == Step::Incomplete && !fileEnded) {
      carried_ = count - i;
      std::memcpy(carry_.data(), bytes + i, carried_);
      break;
    }
    if (sequence.step != Step::Character) {
      refuse(EncodingProblem::InvalidUtf8, bytes + i, sequence.length, 0, made, bytes);
      return made;
    }
    if (sequence.point == ByteOrderMark && decoded_ == 0 && i == 0) {
      i += sequence.length;
      continue;
    }
    const std::uint8_t byte = sequence.point < 0x10000 ? toByte_[sequence.point] : 0;
    if (byte == 0) {
      refuse(EncodingProblem::NotInCodePage, bytes + i, sequence.length, sequence.point, made,
             bytes);
      return made;
    }
    bytes[made++] = byte;
    i += sequence.length;
  }
  decoded_ += i;
  position_.pass(bytes, made);
  return made;
}

void Utf8DecodingInput::refuse(EncodingProblem problem, const std::uint8_t* sequence,
                               std::size_t length, char32_t character, std::size_t made,
                               std::uint8_t* bytes) {
  EncodingError error;
  error.problem = problem;
  error.character = character;
  error.sequenceLength = length;
  std::memcpy(error.sequence.data(), sequence, length);
  position_.pass(bytes, made);
  error.offset = position_.offset;
  error.line = position_.line;
  error.column = position_.offset - position_.lineStart + 1;
  fault_ = error;
  ended_ = true;
}

void Utf8DecodingInput::Position::pass(const std::uint8_t* bytes, std::size_t count) {
  constexpr std::uint64_t BelowLineEnds = Ones * (CarriageReturn + 1);
  std::size_t k = 0;
  while (k < count) {
    // Words without a byte up to CR hold no line end.
    if (k + 8 <= count) {
      std::uint64_t word;
      std::memcpy(&word, bytes + k, sizeof word);
      if (((word - BelowLineEnds) & ~word & Highs) == 0) {
        k += 8;
        continue;
      }
    }
    const std::uint8_t byte = bytes[k++];
    const std::uint64_t after = offset + k;
    if (byte == CarriageReturn) {
      ++line;
      lineStart = crEnd = after;
    } else if (byte == LineFeed) {
      if (after - 1 != crEnd) ++line;  // the LF of CR LF ends no further line
      lineStart = after;
    }
  }
  offset += count;
}

Utf8EncodingOutput::Utf8EncodingOutput(std::unique_ptr<OutputFile> file, CodePage page)
    : file_(std::move(file)),
      forms_(page == CodePage::Cp866 ? Cp866Forms.data() : Cp437Forms.data()),
      piece_(new std::uint8_t[PieceSize + 8 * MaxUtf8Length]) {}

int Utf8EncodingOutput::write(const std::uint8_t* data, std::size_t size) {
  std::uint8_t* const out = piece_.get();
  std::size_t i = 0;
  while (i < size) {
    // Each step writes at most 8 forms of at most 4 bytes (the length byte included) behind
    // a place below PieceSize.
    std::size_t made = 0;
    while (i + 8 <= size && made < PieceSize) {
      std::uint64_t word;
      std::memcpy(&word, data + i, sizeof word);
      if ((word & Highs) == 0) {
        std::memcpy(out + made, &word, sizeof word);
        made += 8;
      } else {
        for (std::size_t k = 0; k < 8; ++k) {
          const Form& form = forms_[data[i + k]];
          std::memcpy(out + made, form.data(), form.size());
          made += form[3];
        }
      }
      i += 8;
    }
    while (i < size && made < PieceSize) {
      const Form& form = forms_[data[i++]];
      std::memcpy(out + made, form.data(), form.size());
      made += form[3];
    }
    if (int error = file_->write(out, made); error != 0) return error;
  }
  return 0;
}

}  // namespace tc
