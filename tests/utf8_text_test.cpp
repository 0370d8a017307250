// The UTF-8 layer on its own: what the decoder gives and refuses, and where, however its
// input arrives; and what the encoder writes, in pieces of bounded size.
#include "convert/utf8_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memory_files.h"

namespace tc {
namespace {

struct Decoded {
  std::string bytes;
  std::optional<EncodingError> fault;
  int error = 0;
};

// Reads the whole decoded text, `capacity` bytes at most at a time, from a file that gives
// `pieceSize` bytes at most a read.
Decoded decode(const std::string& utf8, CodePage page, std::size_t pieceSize = 0,
               std::size_t capacity = 4096, std::size_t failAt = std::string::npos) {
  Decoded decoded;
  Utf8DecodingInput input(std::make_unique<MemoryInputFile>(utf8, pieceSize, failAt), page,
                          decoded.fault);
  std::vector<std::uint8_t> buffer(capacity);
  for (;;) {
    ReadResult result = input.read(buffer.data(), buffer.size());
    decoded.error = result.error;
    if (result.count == 0) break;
    decoded.bytes.append(reinterpret_cast<const char*>(buffer.data()), result.count);
  }
  return decoded;
}

std::string encode(const std::string& bytes, CodePage page) {
  MemoryOutputFile* out = nullptr;
  auto file = std::make_unique<MemoryOutputFile>();
  out = file.get();
  Utf8EncodingOutput output(std::move(file), page);
  EXPECT_EQ(output.write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
  EXPECT_EQ(output.commit(), 0);
  return out->bytes();
}

std::string utf8Of(char32_t point) {
  std::uint8_t bytes[MaxUtf8Length];
  return std::string(reinterpret_cast<const char*>(bytes), encodeUtf8(point, bytes));
}

struct Fault {
  EncodingProblem problem;
  std::uint64_t line;
  std::uint64_t column;
  std::string sequence;
  char32_t character = 0;
};

struct Case {
  const char* name;
  std::string utf8;
  CodePage page;
  std::string bytes;  // what comes out, up to the fault
  std::optional<Fault> fault;
};

const EncodingProblem Invalid = EncodingProblem::InvalidUtf8;
const EncodingProblem Missing = EncodingProblem::NotInCodePage;

const Case Cases[] = {
    {"Cyrillic and box drawing", "Имя|╔═╗ёЁ\r\n", CodePage::Cp866,
     "\x88\xAC\xEF|\xC9\xCD\xBB\xF1\xF0\r\n", std::nullopt},
    {"markers of 866", "·√№¤■\u00A0", CodePage::Cp866, "\xFA\xFB\xFC\xFD\xFE\xFF", std::nullopt},
    {"markers of 437", "·√ⁿ²■\u00A0", CodePage::Cp437, "\xFA\xFB\xFC\xFD\xFE\xFF", std::nullopt},
    {"Latin letters of 437", "Çéß", CodePage::Cp437, "\x80\x82\xE1", std::nullopt},
    {"byte order mark dropped at the start",
     "\xEF\xBB\xBF"
     "AB",
     CodePage::Cp866, "AB", std::nullopt},
    {"byte order mark later", "A\xEF\xBB\xBF", CodePage::Cp866, "A",
     Fault{Missing, 1, 2, "\xEF\xBB\xBF", 0xFEFF}},
    {"second byte order mark", "\xEF\xBB\xBF\xEF\xBB\xBF", CodePage::Cp866, "",
     Fault{Missing, 1, 1, "\xEF\xBB\xBF", 0xFEFF}},
    {"lone continuation byte",
     "ab\x80"
     "c",
     CodePage::Cp866, "ab", Fault{Invalid, 1, 3, "\x80"}},
    {"overlong two bytes", "\xC0\xAF", CodePage::Cp866, "", Fault{Invalid, 1, 1, "\xC0"}},
    {"overlong three bytes", "\xE0\x80\x80", CodePage::Cp866, "", Fault{Invalid, 1, 1, "\xE0"}},
    {"surrogate", "\xED\xA0\x80", CodePage::Cp866, "", Fault{Invalid, 1, 1, "\xED"}},
    {"above U+10FFFF", "\xF4\x90\x80\x80", CodePage::Cp866, "", Fault{Invalid, 1, 1, "\xF4"}},
    {"no lead byte", "\xF5\x80", CodePage::Cp866, "", Fault{Invalid, 1, 1, "\xF5"}},
    {"cut by another character",
     "Ж\xE2\x94"
     "A",
     CodePage::Cp866, "\x86", Fault{Invalid, 1, 2, "\xE2\x94"}},
    {"cut by the end", "ab\xD0", CodePage::Cp866, "ab", Fault{Invalid, 1, 3, "\xD0"}},
    {"cut by the end after two bytes", "\xF0\x9F\x98", CodePage::Cp866, "",
     Fault{Invalid, 1, 1, "\xF0\x9F\x98"}},
    {"not in 866", "ЖЖЖé", CodePage::Cp866, "\x86\x86\x86", Fault{Missing, 1, 4, "é", U'é'}},
    {"not in 437", "éЖ", CodePage::Cp437, "\x82", Fault{Missing, 1, 2, "Ж", U'Ж'}},
    {"beyond the first plane", "😀", CodePage::Cp866, "", Fault{Missing, 1, 1, "😀", 0x1F600}},
    {"each line end counts once", "a\r\nb\nc\rd\r\n\nx\tyé", CodePage::Cp866,
     "a\r\nb\nc\rd\r\n\nx\ty", Fault{Missing, 6, 4, "é", U'é'}},
    {"long lines without line ends", std::string(100, 'a') + "Ж" + std::string(20, ' ') + "é",
     CodePage::Cp866, std::string(100, 'a') + "\x86" + std::string(20, ' '),
     Fault{Missing, 1, 122, "é", U'é'}},
};

TEST(Utf8DecodingTest, GivesCodePageBytesAndRefusesAtTheFirstFault) {
  for (const Case& c : Cases) {
    for (std::size_t pieceSize : {0, 1, 2, 3, 5}) {
      for (std::size_t capacity : {1, 2, 5, 4096}) {
        SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(pieceSize) +
                     ", reads of " + std::to_string(capacity));
        Decoded decoded = decode(c.utf8, c.page, pieceSize, capacity);
        EXPECT_EQ(decoded.error, 0);
        EXPECT_EQ(decoded.bytes, c.bytes);
        ASSERT_EQ(decoded.fault.has_value(), c.fault.has_value());
        if (!c.fault) continue;
        const EncodingError& fault = *decoded.fault;
        EXPECT_EQ(fault.problem, c.fault->problem);
        EXPECT_EQ(fault.line, c.fault->line);
        EXPECT_EQ(fault.column, c.fault->column);
        EXPECT_EQ(fault.offset, c.bytes.size());
        EXPECT_EQ(
            std::string(reinterpret_cast<const char*>(fault.sequence.data()), fault.sequenceLength),
            c.fault->sequence);
        EXPECT_EQ(fault.character, c.fault->character);
      }
    }
  }
}

TEST(Utf8DecodingTest, ReadErrorsPassThrough) {
  Decoded decoded = decode("Имя|\r\n", CodePage::Cp866, 0, 4096, 3);
  EXPECT_EQ(decoded.error, EIO);
  EXPECT_FALSE(decoded.fault.has_value());
}

TEST(Utf8EncodingTest, EveryByteBecomesItsCharacter) {
  for (CodePage page : {CodePage::Cp866, CodePage::Cp437}) {
    std::string all;
    std::string expected;
    for (int byte = 0; byte < 256; ++byte) {
      all += static_cast<char>(byte);
      expected += utf8Of(toUnicode(page, static_cast<std::uint8_t>(byte)));
    }
    EXPECT_EQ(encode(all, page), expected);
    EXPECT_EQ(decode(expected, page).bytes, all);
  }
  EXPECT_EQ(encode("Name |\x8F\xA0\xE1\xAF\xAE\xE0\xE2|\r\n", CodePage::Cp866),
            "Name |Паспорт|\r\n");
}

// A large text goes out in pieces of PieceSize, whatever its mix of ASCII and characters of
// two and three bytes; the rest goes with the commit.
TEST(Utf8EncodingTest, LargeTextsGoOutInBoundedPieces) {
  class Pieces : public OutputFile {
   public:
    int write(const std::uint8_t* data, std::size_t size) override {
      largest = std::max(largest, size);
      bytes.append(reinterpret_cast<const char*>(data), size);
      return writesLeft-- > 0 ? 0 : ENOSPC;
    }
    int commit() override { return 0; }
    std::string bytes;
    std::size_t largest = 0;
    int writesLeft = 1000;
  };
  std::mt19937 random(1234);
  std::string text;
  std::string expected;
  while (text.size() < 3 * Utf8EncodingOutput::PieceSize) {
    // Runs of ASCII and runs of high bytes, so that both the word steps and the byte steps
    // meet the piece's end.
    const bool high = random() % 2 == 0;
    for (std::size_t n = random() % 40; n > 0; --n) {
      auto byte = static_cast<std::uint8_t>(high ? 0x80 + random() % 128 : 0x20 + random() % 95);
      text += static_cast<char>(byte);
      expected += utf8Of(toUnicode(CodePage::Cp866, byte));
    }
  }
  auto file = std::make_unique<Pieces>();
  Pieces* pieces = file.get();
  Utf8EncodingOutput output(std::move(file), CodePage::Cp866);
  // In two writes, the first ending inside a piece.
  const std::size_t first = text.size() / 3;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  EXPECT_EQ(output.write(bytes, first), 0);
  EXPECT_EQ(output.write(bytes + first, text.size() - first), 0);
  EXPECT_EQ(pieces->bytes.size() % Utf8EncodingOutput::PieceSize, 0u);
  EXPECT_EQ(pieces->largest, Utf8EncodingOutput::PieceSize);
  EXPECT_EQ(output.commit(), 0);
  EXPECT_EQ(pieces->bytes, expected);

  pieces->writesLeft = 0;
  EXPECT_EQ(output.write(bytes, text.size()), ENOSPC);
}

// Long texts of runs of ASCII, line ends, the page's characters and faults: read whole, the
// decoder takes chunks at a time; read a few bytes at a time, it takes one character at a
// time. Both give the same bytes and the same fault, wherever a chunk starts or ends.
class Texts {
 public:
  Texts(std::uint32_t seed, CodePage page) : random_(seed), page_(page) {}

  // `faults` of each thousand runs are one fault.
  std::string utf8(std::size_t characters, int faults) {
    std::string text;
    while (characters > 0) {
      const int kind = number(0, 999) < faults ? -1 : number(0, 5);
      for (std::size_t run = std::min<std::size_t>(characters, number(1, 40)); run > 0; --run) {
        text += character(kind);
        --characters;
        if (kind == -1) break;
      }
    }
    return text;
  }

  // Code page bytes in runs of ASCII and of high bytes.
  std::string bytes(std::size_t size) {
    std::string bytes;
    while (bytes.size() < size) {
      const bool high = number(0, 1) == 1;
      for (int run = number(1, 70); run > 0; --run)
        bytes += static_cast<char>(high ? number(0x80, 0xFF) : number(0, 0x7F));
    }
    return bytes;
  }

  // Faults, NUL, and characters that one of the pages lacks (some led like its letters).
  static constexpr std::string_view Faults[] = {"\x80",
                                                "\xD0",
                                                "\xD0"
                                                "A",
                                                "\xE2\x95",
                                                "\xC0\xAF",
                                                "\xFF",
                                                "é",
                                                "😀",
                                                "\xEF\xBB\xBF",
                                                "\xED\xA0\x80",
                                                "Ѐ",
                                                "ѐ",
                                                "Ã",
                                                "\u0080",
                                                "\xD1",
                                                std::string_view("\0", 1)};

 private:
  int number(int low, int high) { return std::uniform_int_distribution(low, high)(random_); }

  std::string character(int kind) {
    switch (kind) {
      case -1:
        return std::string(Faults[static_cast<std::size_t>(number(0, std::size(Faults) - 1))]);
      case 0:
        return std::string(1, static_cast<char>(number(0x20, 0x7E)));
      case 1:
        return number(0, 2) == 0 ? "\r\n" : number(0, 1) == 0 ? "\n" : "\r";
      default:  // any character of the page, mostly its letters
        return utf8Of(toUnicode(
            page_, static_cast<std::uint8_t>(kind == 2 ? number(0x80, 0xFF) : number(0x80, 0xAF))));
    }
  }

  std::mt19937 random_;
  CodePage page_;
};

void expectSameDecoding(const std::string& utf8, CodePage page, std::size_t pieceSize,
                        std::size_t capacity) {
  const Decoded expected = decode(utf8, page, 0, 7);
  const Decoded decoded = decode(utf8, page, pieceSize, capacity);
  EXPECT_EQ(decoded.bytes, expected.bytes);
  ASSERT_EQ(decoded.fault.has_value(), expected.fault.has_value());
  if (!decoded.fault) return;
  EXPECT_EQ(decoded.fault->problem, expected.fault->problem);
  EXPECT_EQ(decoded.fault->offset, expected.fault->offset);
  EXPECT_EQ(decoded.fault->line, expected.fault->line);
  EXPECT_EQ(decoded.fault->column, expected.fault->column);
  EXPECT_EQ(decoded.fault->character, expected.fault->character);
  EXPECT_EQ(decoded.fault->sequence, expected.fault->sequence);
}

TEST(Utf8DecodingTest, WholeReadsGiveWhatSmallOnesGive) {
  for (CodePage page : {CodePage::Cp866, CodePage::Cp437}) {
    Texts texts(7 + static_cast<int>(page), page);
    for (int round = 0; round < 200; ++round) {
      const std::string utf8 = texts.utf8(round % 10 == 0 ? 20000 : 1500, round % 3);
      SCOPED_TRACE("round " + std::to_string(round));
      const std::size_t pieceSize = round % 5 == 0 ? 100 + round % 77 : 0;
      const std::size_t capacity = round % 4 == 0 ? 137 + round : 65536;
      expectSameDecoding(utf8, page, pieceSize, capacity);
    }
  }
}

// Each fault at each place of the first chunks of letters and ASCII.
TEST(Utf8DecodingTest, FaultsAtEveryPlaceOfAChunk) {
  std::string letters;
  for (int copy = 0; copy < 6; ++copy) letters += "Жилец Пётр, кв. 12; Ёлкина Анна, кв. 7; Бор";
  for (std::string_view fault : Texts::Faults) {
    for (std::size_t place = 0; place < 300; ++place) {
      if ((static_cast<std::uint8_t>(letters[place]) & 0xC0) == 0x80) continue;
      SCOPED_TRACE(std::string(fault) + " at " + std::to_string(place));
      expectSameDecoding(
          letters.substr(0, place) + std::string(fault) + letters.substr(place) + letters,
          CodePage::Cp866, 0, 65536);
    }
  }
}

TEST(Utf8EncodingTest, AnyWritesGiveTheSameText) {
  for (CodePage page : {CodePage::Cp866, CodePage::Cp437}) {
    Texts texts(11 + static_cast<int>(page), page);
    for (int round = 0; round < 40; ++round) {
      const std::string bytes = texts.bytes(round % 8 == 0 ? 600000 : 3000);
      std::string expected;
      for (char byte : bytes) expected += utf8Of(toUnicode(page, static_cast<std::uint8_t>(byte)));
      const std::size_t pieceSize = round % 3 == 0 ? 1 + round : bytes.size();
      auto file = std::make_unique<MemoryOutputFile>();
      MemoryOutputFile& out = *file;
      Utf8EncodingOutput output(std::move(file), page);
      for (std::size_t at = 0; at < bytes.size(); at += pieceSize) {
        const std::size_t size = std::min(pieceSize, bytes.size() - at);
        EXPECT_EQ(output.write(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at, size), 0);
      }
      EXPECT_EQ(output.commit(), 0);
      SCOPED_TRACE("round " + std::to_string(round));
      EXPECT_EQ(out.bytes(), expected);
    }
  }
}

// A byte that has no character in the page stops the text where it stands, wherever that is
// in the pieces, the writes and the stretches between line ends; nothing of its piece or after
// it is written.
TEST(Utf8EncodingTest, AByteWithoutACharacterStopsTheText) {
  constexpr std::size_t Piece = Utf8EncodingOutput::PieceSize;
  std::string lines;
  while (lines.size() < 3 * Piece) lines += "Name 12   \r\n";  // 12 bytes a line
  struct Case {
    CodePage page;
    std::uint8_t byte;
    std::size_t at;  // never on a line end
  };
  const Case cases[] = {
      {CodePage::Cp869, 0x80, 3},
      {CodePage::Cp857, 0xD5, 65536 + 5},  // beyond 64 KiB
      {CodePage::Cp869, 0x94, Piece - 1},  // the last byte of the first piece
      {CodePage::Cp857, 0xF2, Piece},      // the first of the second
      {CodePage::Cp869, 0x87, 2 * Piece + 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    std::string text = lines;
    text[c.at] = static_cast<char>(c.byte);
    auto file = std::make_unique<MemoryOutputFile>();
    MemoryOutputFile& out = *file;
    Utf8EncodingOutput output(std::move(file), c.page);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t first = 100001;  // in two writes, the first ending inside a piece
    int status = output.write(bytes, first);
    if (status == 0) status = output.write(bytes + first, text.size() - first);
    EXPECT_EQ(status, EILSEQ);
    ASSERT_TRUE(output.fault().has_value());
    EXPECT_EQ(output.fault()->problem, EncodingProblem::NoCharacter);
    EXPECT_EQ(output.fault()->offset, c.at);
    EXPECT_EQ(output.fault()->line, c.at / 12 + 1);
    EXPECT_EQ(output.fault()->column, c.at % 12 + 1);
    EXPECT_EQ(output.fault()->sequenceLength, 1u);
    EXPECT_EQ(output.fault()->sequence[0], c.byte);
    EXPECT_EQ(out.bytes(), lines.substr(0, c.at / Piece * Piece));
    EXPECT_EQ(output.write(bytes, 1), EILSEQ);
  }
}

}  // namespace
}  // namespace tc
