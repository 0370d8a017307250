// The vector steps of the UTF-8 layer against its byte steps: over long generated texts of
// ASCII, of the characters the vector steps take and of every other kind, faults included,
// both give the same bytes and the same fault, however the input arrives.
#include "convert/utf8_kernels.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "convert/utf8_text.h"
#include "platform/memory_files.h"

namespace tc {
namespace {

// What one reading of a text gives: the bytes decoded before the end or the fault, and the fault
// if there was one.
struct Decoded {
  std::string bytes;
  std::optional<EncodingError> fault;
};

// Null `kernels` selects the byte steps. `pieceSize` limits what the file hands over at a time,
// with 0 for no limit, and `capacity` is what the caller asks for at a time; together they move
// the places where a step is cut short.
Decoded decode(const std::string& utf8, CodePage page, const Utf8Kernels* kernels,
               std::size_t pieceSize, std::size_t capacity) {
  Decoded decoded;
  // The input reports through `decoded.fault`, so `decoded` has to be declared before it and
  // outlive it.
  Utf8DecodingInput input(std::make_unique<MemoryInputFile>(utf8, pieceSize), page, decoded.fault,
                          kernels);
  std::vector<std::uint8_t> buffer(capacity);
  // A count of zero ends the loop at the end of the text and at a fault alike; `decoded.fault`
  // tells the two apart.
  for (ReadResult result = input.read(buffer.data(), buffer.size()); result.count > 0;
       result = input.read(buffer.data(), buffer.size()))
    decoded.bytes.append(reinterpret_cast<const char*>(buffer.data()), result.count);
  return decoded;
}

// Null `kernels` selects the byte steps here too. Unlike in decode(), `pieceSize` must not be 0,
// or the loop would not advance.
std::string encode(const std::string& bytes, CodePage page, const Utf8Kernels* kernels,
                   std::size_t pieceSize) {
  auto file = std::make_unique<MemoryOutputFile>();
  // Taken before the file is moved into the output, which owns it from then on; the reference is
  // good as long as `output` lives.
  MemoryOutputFile& out = *file;
  Utf8EncodingOutput output(std::move(file), page, kernels);
  for (std::size_t at = 0; at < bytes.size(); at += pieceSize) {
    const std::size_t size = std::min(pieceSize, bytes.size() - at);
    EXPECT_EQ(output.write(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at, size), 0);
  }
  EXPECT_EQ(output.commit(), 0);
  return out.bytes();
}

std::string utf8Of(char32_t point) {
  std::uint8_t bytes[MaxUtf8Length];
  // The buffer is filled while the arguments are evaluated, before the string's constructor copies
  // from it, so the order of the two arguments does not matter.
  return std::string(reinterpret_cast<const char*>(bytes), encodeUtf8(point, bytes));
}

// Faults, and characters that one of our code pages lacks (some led like its letters).
const char* const Faults[] = {"\x80",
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
                              "\xD1"};

// Generates test texts from a seed, so a failing round can be repeated. Both generators draw from
// the same sequence, so an added or dropped call changes the texts that come after it.
class Texts {
 public:
  Texts(std::uint32_t seed, CodePage page) : random_(seed), page_(page) {}

  // Runs of one kind after another; `faults` of each thousand characters are faults.
  std::string utf8(std::size_t characters, int faults) {
    std::string text;
    while (characters > 0) {
      // The draw is for a whole run: with `faults` at 2, the values 0 and 1 of a thousand make a
      // run of faults, and with 0 there are none.
      const int kind = number(0, 999) < faults ? -1 : number(0, 5);
      // The run is cut to what is left, so the text has exactly the number of characters asked
      // for, a \r\n counting as one.
      for (std::size_t run = std::min<std::size_t>(characters, number(1, 40)); run > 0; --run) {
        text += character(kind);
        --characters;
      }
    }
    return text;
  }

  // Code page bytes in runs of ASCII and of high bytes.
  std::string bytes(std::size_t size) {
    std::string bytes;
    while (bytes.size() < size) {
      const bool high = number(0, 1) == 1;
      // Runs are not cut to fit, so the result can be up to 69 bytes longer than `size`.
      for (int run = number(1, 70); run > 0; --run)
        bytes += static_cast<char>(high ? number(0x80, 0xFF) : number(0, 0x7F));
    }
    return bytes;
  }

 private:
  int number(int low, int high) { return std::uniform_int_distribution(low, high)(random_); }

  std::string character(int kind) {
    switch (kind) {
      case -1:
        return Faults[static_cast<std::size_t>(number(0, std::size(Faults) - 1))];
      case 0:
        return std::string(1, static_cast<char>(number(0x20, 0x7E)));
      case 1:
        // A third each of \r\n, \n and \r. Neighbours can join, a \r followed by a \n making one
        // more pair, which tests the line count of a fault.
        return number(0, 2) == 0 ? "\r\n" : number(0, 1) == 0 ? "\n" : "\r";
      default:  // any character of the page, mostly its letters
        // Kind 2 draws from the whole upper half of the page, and kinds 3 to 5 from 0x80 to 0xAF.
        return utf8Of(toUnicode(
            page_, static_cast<std::uint8_t>(kind == 2 ? number(0x80, 0xFF) : number(0x80, 0xAF))));
    }
  }

  std::mt19937 random_;
  CodePage page_;
};

void expectSameDecoding(const std::string& utf8, CodePage page, const Utf8Kernels* kernels,
                        std::size_t pieceSize = 0, std::size_t capacity = 4096) {
  const Decoded expected = decode(utf8, page, nullptr, pieceSize, capacity);
  const Decoded decoded = decode(utf8, page, kernels, pieceSize, capacity);
  EXPECT_EQ(decoded.bytes, expected.bytes);
  // This has to be an ASSERT: if one side alone had a fault, the comparisons below would read an
  // empty optional.
  ASSERT_EQ(decoded.fault.has_value(), expected.fault.has_value());
  if (!decoded.fault) return;
  EXPECT_EQ(decoded.fault->problem, expected.fault->problem);
  EXPECT_EQ(decoded.fault->offset, expected.fault->offset);
  EXPECT_EQ(decoded.fault->line, expected.fault->line);
  EXPECT_EQ(decoded.fault->column, expected.fault->column);
  EXPECT_EQ(decoded.fault->character, expected.fault->character);
  EXPECT_EQ(decoded.fault->sequence, expected.fault->sequence);
}

TEST(Utf8KernelsTest, DecodingGivesWhatTheByteStepsGive) {
  const Utf8Kernels* kernels = utf8VectorKernels();
  if (kernels == nullptr) GTEST_SKIP() << "this processor has no vector steps for UTF-8";
  for (CodePage page : {CodePage::Cp866, CodePage::Cp437}) {
    Texts texts(7 + static_cast<int>(page), page);
    for (int round = 0; round < 300; ++round) {
      // Every tenth round is long, 20000 characters against 1500, and a third of the rounds ask
      // for no faults, so that whole texts are decoded to their end too.
      const std::string utf8 = texts.utf8(round % 10 == 0 ? 20000 : 1500, round % 3);
      SCOPED_TRACE("round " + std::to_string(round));
      // Reads of 1 to 7 bytes split characters between two reads. Round 20 combines both limits:
      // pieces of 7 bytes into a buffer of 57.
      const std::size_t pieceSize = round % 5 == 0 ? 1 + round % 7 : 0;
      const std::size_t capacity = round % 4 == 0 ? 37 + round : 4096;
      expectSameDecoding(utf8, page, kernels, pieceSize, capacity);
    }
  }
}

// Each fault at each place of the first steps over letters and ASCII.
TEST(Utf8KernelsTest, FaultsAtEveryPlaceOfAStep) {
  const Utf8Kernels* kernels = utf8VectorKernels();
  if (kernels == nullptr) GTEST_SKIP() << "this processor has no vector steps for UTF-8";
  const std::string letters = "Жилец Пётр, кв. 12; Ёлкина Анна, кв. 7; Бор Иван, кв. 31; Ясень";
  const std::string latin = "Café Müller, Straße 12; Ñandú, Año 7; Ça va; Größe";
  for (auto [page, base] : {std::pair{CodePage::Cp866, letters}, {CodePage::Cp437, latin}}) {
    // Not each entry is a fault in each place: é belongs to code page 437, and \xEF\xBB\xBF at
    // place 0 is a byte order mark. Both ways of decoding must then agree on going on as well.
    for (const char* fault : Faults) {
      for (std::size_t place = 0; place < 72 && place < base.size(); ++place) {
        // Only at the start of a character.
        if ((static_cast<std::uint8_t>(base[place]) & 0xC0) == 0x80) continue;
        SCOPED_TRACE(std::string(fault) + " at " + std::to_string(place));
        // The second copy of the base puts plenty of text behind a fault late in the first, so the
        // fault is not met merely in the short rest at the end of the input.
        expectSameDecoding(base.substr(0, place) + fault + base.substr(place) + base, page,
                           kernels);
      }
    }
  }
}

TEST(Utf8KernelsTest, EncodingGivesWhatTheByteStepsGive) {
  const Utf8Kernels* kernels = utf8VectorKernels();
  if (kernels == nullptr) GTEST_SKIP() << "this processor has no vector steps for UTF-8";
  for (CodePage page : {CodePage::Cp866, CodePage::Cp437}) {
    Texts texts(11 + static_cast<int>(page), page);
    for (int round = 0; round < 40; ++round) {
      const std::string bytes = texts.bytes(round % 8 == 0 ? 600000 : 3000);
      // Every third round writes in small pieces, from 1 byte in round 0 to 40 in round 39; the
      // others write everything in one call, up to 600000 bytes and more.
      const std::size_t pieceSize = round % 3 == 0 ? 1 + round : bytes.size();
      SCOPED_TRACE("round " + std::to_string(round));
      EXPECT_EQ(encode(bytes, page, kernels, pieceSize), encode(bytes, page, nullptr, pieceSize));
    }
  }
}

}  // namespace
}  // namespace tc
