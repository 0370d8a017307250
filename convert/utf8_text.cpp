// Decoding UTF-8 to code page bytes and encoding them back, with a table for each direction.
#include "convert/utf8_text.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <utility>

#include "convert/vector_lanes.h"
#include "formats/table_format.h"

namespace tc {
namespace {

// Each byte's UTF-8 form as four bytes in memory order, the last its length: the characters
// of every code page take at most three bytes. One load gives a form and its length, and
// one store writes it. A byte without a character makes 0xFF, which no UTF-8 text holds, so
// that a search of the output finds it.
using Forms = std::array<std::uint32_t, 256>;

constexpr std::uint8_t NoForm = 0xFF;

constexpr std::uint32_t inMemoryOrder(const std::uint8_t (&bytes)[4]) {
  std::uint32_t packed = 0;
  for (int k = 0; k < 4; ++k) {
    const int shift = std::endian::native == std::endian::little ? 8 * k : 8 * (3 - k);
    packed |= std::uint32_t{bytes[k]} << shift;
  }
  return packed;
}

constexpr std::size_t formLength(std::uint32_t form) {
  return std::endian::native == std::endian::little ? form >> 24 : form & 0xFF;
}

constexpr Forms makeForms(CodePage page) {
  Forms forms{};
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t point = toUnicode(page, static_cast<std::uint8_t>(byte));
    std::uint8_t bytes[4] = {NoForm, 0, 0, 1};
    if (point != 0 || byte == 0) bytes[3] = static_cast<std::uint8_t>(encodeUtf8(point, bytes));
    forms[static_cast<std::size_t>(byte)] = inMemoryOrder(bytes);
  }
  return forms;
}

constexpr std::array<Forms, CodePageCount> makeAllForms() {
  std::array<Forms, CodePageCount> all{};
  for (CodePage page : AllCodePages) all[static_cast<std::size_t>(page)] = makeForms(page);
  return all;
}
constexpr std::array<Forms, CodePageCount> AllForms = makeAllForms();
constexpr const Forms& formsOf(CodePage page) {
  return AllForms[static_cast<std::size_t>(page)];
}
static_assert(formLength(formsOf(CodePage::Cp866)[0x41]) == 1 &&
              formLength(formsOf(CodePage::Cp866)[0x80]) == 2 &&
              formLength(formsOf(CodePage::Cp866)[0xB0]) == 3 &&
              formLength(formsOf(CodePage::Cp437)[0xFC]) == 3 &&
              formsOf(CodePage::Cp869)[0x80] == inMemoryOrder({NoForm, 0, 0, 1}));

// Writes the form of `byte` at `out`, four bytes; returns its length.
inline std::size_t putForm(const std::uint32_t* forms, std::uint8_t byte, std::uint8_t* out) {
  const std::uint32_t form = forms[byte];
  std::memcpy(out, &form, sizeof form);
  return formLength(form);
}

// The decoder's quick steps take a chunk of ChunkSize bytes at a time, and read up to
// ChunkReach bytes behind it.
constexpr std::size_t ChunkSize = 128;
constexpr std::size_t ChunkReach = 16;

constexpr unsigned AllPlaces = (1u << Lanes::Width) - 1;

// The places of a block of OutsidePlaces::Block bytes that hold a byte from `lowest` to
// `highest`: bit i for the byte at i.
std::uint64_t placesWithin(const std::uint8_t* block, std::uint8_t lowest, std::uint8_t highest) {
  return ~OutsidePlaces::placesIn(block, Lanes::repeat(lowest),
                                  Lanes::repeat(static_cast<std::uint8_t>(highest - lowest)));
}

// Decodes in[0, ChunkSize), and the continuation byte behind it if the chunk ends in a lead,
// into `out`, when the chunk holds only ASCII but NUL, and two-byte forms of the page's
// characters; returns false otherwise, with `out` spoilt, for the byte steps to take the
// chunk. Each byte makes its character's code page byte, which the next byte's overwrites
// when it is a continuation, so that the steps do not branch on the text; the checks are
// made on masks of the bytes: every continuation byte must follow a lead of two bytes and
// every such lead must be followed by one, and no byte made may be 0.
inline bool decodeChunk(const std::uint16_t* pairs, const std::uint8_t* __restrict in,
                        std::uint8_t* __restrict out, std::size_t& read, std::size_t& made) {
  static_assert(ChunkSize % OutsidePlaces::Block == 0 && ChunkReach >= Lanes::Width);
  std::uint64_t mismatches = 0;
  std::uint64_t carry = 0;  // the chunk's last byte so far is a lead
  for (std::size_t at = 0; at < ChunkSize; at += OutsidePlaces::Block) {
    const std::uint64_t continuations = placesWithin(in + at, 0x80, 0xBF);
    const std::uint64_t leads = placesWithin(in + at, 0xC0, 0xDF);
    mismatches |= continuations ^ (leads << 1 | carry);
    carry = leads >> 63;
  }
  // Past the chunk only its first byte counts, which is behind the chunk's last lead.
  if (carry != 0 && (in[ChunkSize] & 0xC0) != 0x80) mismatches = 1;
  std::size_t count = 0;
  for (std::size_t at = 0; at < ChunkSize; at += Lanes::Width) {
    const Lanes::Vector bytes = Lanes::load(in + at);
    if (Lanes::placesBelow(bytes, 0x80) == AllPlaces) {  // the spaces that fill the columns
      Lanes::store(out + count, bytes);
      count += Lanes::Width;
      continue;
    }
    for (std::size_t i = at; i < at + Lanes::Width; ++i) {
      std::uint16_t pair;
      std::memcpy(&pair, in + i, sizeof pair);
      const std::uint32_t step = pairs[pair];
      out[count] = static_cast<std::uint8_t>(step);
      count += step >> 8;
    }
  }
  unsigned zeros = 0;
  for (std::size_t at = 0; at < count; at += Lanes::Width) {
    // Only the bytes made count.
    const unsigned kept = count - at >= Lanes::Width ? AllPlaces : (1u << (count - at)) - 1;
    zeros |= Lanes::placesBelow(Lanes::load(out + at), 1) & kept;
  }
  read = ChunkSize + ((in[ChunkSize - 1] & 0xE0u) == 0xC0u);
  made = count;
  return mismatches == 0 && zeros == 0;
}

// Code page bytes by code point: every character of the code pages lies below 0x10000.
class ByteTable {
 public:
  explicit ByteTable(CodePage page) {
    for (std::size_t i = 0; i < 128; ++i)
      if (highHalf(page)[i] != 0) bytes_[highHalf(page)[i]] = static_cast<std::uint8_t>(0x80 + i);
  }
  const std::uint8_t* data() const { return bytes_.data(); }

 private:
  std::array<std::uint8_t, 0x10000> bytes_{};
};

// A page's table of the kind `Table`, made when it is first asked for.
template <typename Table, CodePage Page>
const Table& tableOf() {
  static const Table table(Page);
  return table;
}

template <typename Table, std::size_t... Index>
const Table& tableOf(CodePage page, std::index_sequence<Index...> /*pages*/) {
  static constexpr std::array Makers{&tableOf<Table, static_cast<CodePage>(Index)>...};
  return Makers[static_cast<std::size_t>(page)]();
}

template <typename Table>
const Table& tableOf(CodePage page) {
  return tableOf<Table>(page, std::make_index_sequence<CodePageCount>());
}

const std::uint8_t* byteTable(CodePage page) {
  return tableOf<ByteTable>(page).data();
}

// What a byte of UTF-8 makes, by the two bytes from it as one load of 16 bits gives them:
// in the low 8 bits an ASCII byte itself, a lead of two bytes with a continuation the page's
// byte of their character, anything else 0; above them 1, or 0 for a continuation, whose
// place the next byte takes.
class PairTable {
 public:
  explicit PairTable(CodePage page) {
    const std::uint8_t* const toByte = byteTable(page);
    for (int first = 0; first < 256; ++first) {
      for (int second = 0; second < 256; ++second) {
        std::uint8_t made = 0;
        if (first < 0x80)
          made = static_cast<std::uint8_t>(first);
        else if ((first & 0xE0) == 0xC0 && (second & 0xC0) == 0x80)
          made = toByte[(first & 0x1F) << 6 | (second & 0x3F)];
        const std::uint8_t pair[2] = {static_cast<std::uint8_t>(first),
                                      static_cast<std::uint8_t>(second)};
        std::uint16_t index;
        std::memcpy(&index, pair, sizeof index);
        bytes_[index] = static_cast<std::uint16_t>(made | ((first & 0xC0) != 0x80) << 8);
      }
    }
  }
  const std::uint16_t* data() const { return bytes_.data(); }

 private:
  std::array<std::uint16_t, 0x10000> bytes_{};
};

const std::uint16_t* pairTable(CodePage page) {
  return tableOf<PairTable>(page).data();
}

constexpr char32_t ByteOrderMark = 0xFEFF;

}  // namespace

Utf8Sequence readUtf8Sequence(const std::uint8_t* bytes, std::size_t available) {
  const std::uint8_t lead = bytes[0];
  std::size_t length = 0;
  char32_t point = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  // Below 0xC2 a continuation byte or an overlong form; above 0xF4 no lead byte at all.
  if (lead < 0xC2 || lead > 0xF4) return {Utf8Step::Invalid, 1};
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
    if (k == available) return {Utf8Step::Incomplete, k};
    const std::uint8_t next = bytes[k];
    if (next < low || next > high) return {Utf8Step::Invalid, k};
    low = 0x80;
    high = 0xBF;
    point = (point << 6) | (next & 0x3Fu);
  }
  return {Utf8Step::Character, length, point};
}

std::optional<std::uint8_t> codePageByte(CodePage page, char32_t point) {
  if (point < 0x80 || point >= 0x10000) return std::nullopt;
  const std::uint8_t byte = byteTable(page)[point];
  if (byte == 0) return std::nullopt;
  return byte;
}

Utf8DecodingInput::Utf8DecodingInput(std::unique_ptr<InputFile> file, CodePage page,
                                     std::optional<EncodingError>& fault)
    : file_(std::move(file)), toByte_(byteTable(page)), pairs_(pairTable(page)), fault_(fault) {}

ReadResult Utf8DecodingInput::read(std::uint8_t* buffer, std::size_t capacity) {
  while (!ended_) {
    // Each read goes to the start of the buffer, as the reader's buffers start on a page and
    // its reads keep the file's pages whole: the kernel copies so twice as fast.
    ReadResult got = file_->read(buffer, capacity);
    if (got.error != 0) return got;
    if (got.count == 0) {
      ended_ = true;
      if (carried_ > 0) refuse(EncodingProblem::InvalidUtf8, carry_.data(), carried_, 0, 0, buffer);
      break;
    }
    // A read that gave only part of a character, or only the byte order mark, makes
    // nothing: the next read goes on with it.
    const std::size_t made = decode(buffer, got.count);
    if (made > 0 || ended_) return {made, 0};
  }
  return {0, 0};
}

std::size_t Utf8DecodingInput::decode(std::uint8_t* bytes, std::size_t count) {
  // The code page bytes are written over the UTF-8 they come from: never ahead of it, as no
  // character takes less than one byte.
  const std::uint8_t* const toByte = toByte_;
  std::size_t i = 0;
  std::size_t made = 0;
  if (carried_ > 0) {
    // The character cut by the last read, completed from the front of this one.
    std::array<std::uint8_t, 2 * MaxUtf8Length> joined{};
    const std::size_t taken = std::min(count, MaxUtf8Length - carried_);
    std::memcpy(joined.data(), carry_.data(), carried_);
    std::memcpy(joined.data() + carried_, bytes, taken);
    const Utf8Sequence sequence = readUtf8Sequence(joined.data(), carried_ + taken);
    if (sequence.step == Utf8Step::Incomplete) {
      std::memcpy(carry_.data() + carried_, bytes, taken);
      carried_ += taken;
      return 0;
    }
    if (sequence.step == Utf8Step::Invalid) {
      refuse(EncodingProblem::InvalidUtf8, joined.data(), sequence.length, 0, 0, bytes);
      return 0;
    }
    if (sequence.point != ByteOrderMark || decoded_ != 0) {
      const std::uint8_t byte = sequence.point < 0x10000 ? toByte[sequence.point] : 0;
      if (byte == 0) {
        refuse(EncodingProblem::NotInCodePage, joined.data(), sequence.length, sequence.point, 0,
               bytes);
        return 0;
      }
      bytes[made++] = byte;
    }
    i = sequence.length - carried_;
    decoded_ += sequence.length;
    carried_ = 0;
  }
  const std::size_t counted = i;  // of this read's bytes, those in decoded_ already
  std::size_t stop = i;           // the byte steps go on up to here
  std::array<std::uint8_t, ChunkSize + ChunkReach> chunkOut{};
  const std::uint16_t* const pairs = pairs_;
  while (i < count) {
    if (i >= stop) {
      while (count - i >= ChunkSize + ChunkReach) {
        // Where the output lags far enough behind, a chunk is made in place: what it writes
        // lies before the bytes still to read even when it is given up.
        std::uint8_t* const out =
            i - made >= ChunkSize + ChunkReach ? bytes + made : chunkOut.data();
        std::size_t read = 0;
        std::size_t chunkMade = 0;
        if (!decodeChunk(pairs, bytes + i, out, read, chunkMade)) break;
        if (out == chunkOut.data()) std::memcpy(bytes + made, out, chunkMade);
        i += read;
        made += chunkMade;
      }
      stop = count - i >= ChunkSize + ChunkReach ? i + ChunkSize : count;
    }
    while (i + Lanes::Width <= stop) {
      const Lanes::Vector ascii = Lanes::load(bytes + i);
      if (Lanes::placesBelow(ascii, 0x80) != AllPlaces) break;
      Lanes::store(bytes + made, ascii);
      i += Lanes::Width;
      made += Lanes::Width;
    }
    if (i >= stop) continue;
    const std::uint8_t lead = bytes[i];
    if (lead < 0x80) {
      bytes[made++] = lead;
      ++i;
      continue;
    }
    if (lead >= 0xC2 && lead < 0xE0 && i + 1 < count && (bytes[i + 1] & 0xC0) == 0x80) {
      const std::uint8_t byte = toByte[((lead & 0x1Fu) << 6) | (bytes[i + 1] & 0x3Fu)];
      if (byte != 0) {
        bytes[made++] = byte;
        i += 2;
        continue;
      }
    }
    const Utf8Sequence sequence = readUtf8Sequence(bytes + i, count - i);
    if (sequence.step == Utf8Step::Incomplete) {
      carried_ = count - i;
      std::memcpy(carry_.data(), bytes + i, carried_);
      break;
    }
    if (sequence.step != Utf8Step::Character) {
      refuse(EncodingProblem::InvalidUtf8, bytes + i, sequence.length, 0, made, bytes);
      return made;
    }
    if (sequence.point == ByteOrderMark && decoded_ == 0 && i == 0) {  // the text's first
      i += sequence.length;
      continue;
    }
    const std::uint8_t byte = sequence.point < 0x10000 ? toByte[sequence.point] : 0;
    if (byte == 0) {
      refuse(EncodingProblem::NotInCodePage, bytes + i, sequence.length, sequence.point, made,
             bytes);
      return made;
    }
    bytes[made++] = byte;
    i += sequence.length;
  }
  decoded_ += i - counted;
  position_.pass(bytes, made);
  return made;
}

void Utf8DecodingInput::refuse(EncodingProblem problem, const std::uint8_t* sequence,
                               std::size_t length, char32_t character, std::size_t made,
                               std::uint8_t* bytes) {
  position_.pass(bytes, made);
  EncodingError error = position_.at(problem);
  error.character = character;
  error.sequenceLength = length;
  std::memcpy(error.sequence.data(), sequence, length);
  fault_ = error;
  ended_ = true;
}

EncodingError TextPosition::at(EncodingProblem problem) const {
  EncodingError error;
  error.problem = problem;
  error.offset = offset;
  error.line = line;
  error.column = offset - lineStart + 1;
  return error;
}

void TextPosition::pass(const std::uint8_t* bytes, std::size_t count) {
  std::size_t at = 0;
  while (at < count) {
    // Most vectors hold no byte as low as a line end and are passed whole.
    static_assert(CarriageReturn < 16 && LineFeed < 16);
    if (count - at >= Lanes::Width && Lanes::placesBelow(Lanes::load(bytes + at), 16) == 0) {
      at += Lanes::Width;
      afterCr = false;
      continue;
    }
    const std::uint8_t byte = bytes[at++];
    if (endsLine(byte, afterCr)) ++line;
    if (isLineEnd(byte)) lineStart = offset + at;
    afterCr = byte == CarriageReturn;
  }
  offset += count;
}

Utf8EncodingOutput::Utf8EncodingOutput(std::unique_ptr<OutputFile> file, CodePage page)
    : file_(std::move(file)),
      page_(page),
      forms_(formsOf(page).data()),
      piece_(PieceSize + PieceSlack) {
  if (std::find(highHalf(page).begin(), highHalf(page).end(), 0) != highHalf(page).end())
    position_.emplace();
}

int Utf8EncodingOutput::write(const std::uint8_t* data, std::size_t size) {
  if (fault_) return EILSEQ;
  if (!position_) return encode(data, size);
  // The line ends are counted a slice at a time, while its bytes are still in the cache.
  constexpr std::size_t Slice = std::size_t{64} * 1024;
  for (std::size_t at = 0; at < size; at += Slice) {
    const std::size_t count = std::min(Slice, size - at);
    if (int error = encode(data + at, count); error != 0) return error;
    position_->pass(data + at, count);
  }
  return 0;
}

int Utf8EncodingOutput::encode(const std::uint8_t* data, std::size_t size) {
  // In locals: every byte stored could otherwise alias the members.
  const std::uint32_t* const forms = forms_;
  std::uint8_t* const out = piece_.data();
  std::size_t made = held_;
  std::size_t checked = held_;  // bytes of the piece searched for a byte without a form
  std::size_t i = 0;
  // Only in a page with such bytes: the search costs a little, never a step a byte.
  auto lacksForm = [&](std::size_t end) {
    return position_ && std::memchr(out + checked, NoForm, end - checked) != nullptr;
  };
  while (i < size) {
    // A piece is full from PieceSize on: a step writes up to 8 forms of 4 bytes behind a
    // place below that. Every byte goes through the table, ASCII too, so that the steps do
    // not branch on the text.
    while (i + 8 <= size && made < PieceSize) {
      for (std::size_t k = 0; k < 8; ++k) made += putForm(forms, data[i + k], out + made);
      i += 8;
    }
    while (i < size && made < PieceSize) made += putForm(forms, data[i++], out + made);
    if (made < PieceSize) break;
    if (lacksForm(PieceSize)) return refuse(data, size);
    if (int error = file_->write(out, PieceSize); error != 0) {
      held_ = 0;
      return error;
    }
    made -= PieceSize;
    std::memmove(out, out + PieceSize, made);
    checked = 0;
  }
  if (lacksForm(made)) return refuse(data, size);
  held_ = made;
  return 0;
}

int Utf8EncodingOutput::refuse(const std::uint8_t* data, std::size_t size) {
  held_ = 0;
  std::size_t at = 0;
  while (at < size && (toUnicode(page_, data[at]) != 0 || data[at] == 0)) ++at;
  position_->pass(data, at);
  EncodingError error = position_->at(EncodingProblem::NoCharacter);
  error.sequence[0] = data[at];
  error.sequenceLength = 1;
  fault_ = error;
  return EILSEQ;
}

int Utf8EncodingOutput::commit() {
  if (held_ > 0) {
    const std::size_t rest = held_;
    held_ = 0;
    if (int error = file_->write(piece_.data(), rest); error != 0) return error;
  }
  return file_->commit();
}

}  // namespace tc
