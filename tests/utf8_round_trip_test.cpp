// The UTF-8 layer around the conversions, over generated tables of every code page with
// letters, box-drawing and marker characters: a UTF-8 text converts to exactly the database
// (or the refusal) that its code page form gives, and every database makes the same way round
// through UTF-8 text as through code page text, or is refused at its first byte that has no
// character in the page.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "convert/conversions.h"
#include "convert/utf8_text.h"
#include "platform/memory_files.h"

namespace tc {
namespace {

struct Outcome {
  std::string bytes;
  ConversionResult result;
  std::optional<EncodingError> fault;
  bool fileError = false;
};

// A conversion as the driver runs it, with the text side in UTF-8 when `utf8` is given; the
// input arrives in reads of `pieceSize` bytes at most.
Outcome convert(const std::string& input, bool toText, std::optional<CodePage> utf8,
                std::size_t pieceSize = 0) {
  Outcome run;
  std::unique_ptr<InputFile> in = std::make_unique<MemoryInputFile>(input, pieceSize);
  auto memoryOut = std::make_unique<MemoryOutputFile>();
  MemoryOutputFile& out = *memoryOut;
  std::unique_ptr<OutputFile> outFile = std::move(memoryOut);
  Utf8EncodingOutput* encoder = nullptr;
  if (utf8 && toText) {
    auto encoded = std::make_unique<Utf8EncodingOutput>(std::move(outFile), *utf8);
    encoder = encoded.get();
    outFile = std::move(encoded);
  }
  if (utf8 && !toText) in = std::make_unique<Utf8DecodingInput>(std::move(in), *utf8, run.fault);
  FileErrorLatch latch;
  {
    ByteReader reader(*in, latch, "in");
    ByteWriter writer(*outFile, latch, "out");
    if (toText) {
      for (std::size_t i = 0; i < SignatureSize && !reader.atEnd(); ++i) reader.get();
      run.result = convertBinaryToText(reader, writer, TableKind::Database);
    } else {
      run.result = convertTextToBinary(reader, writer, TableKind::Database);
    }
    writer.flush();
  }
  if (!latch.isSet()) {
    EXPECT_EQ(outFile->commit(), 0);
  }
  run.bytes = out.bytes();
  run.fileError = latch.isSet();
  if (encoder != nullptr && encoder->fault()) {
    run.fault = encoder->fault();
    run.fileError = false;  // the fault, not a file's
  }
  return run;
}

// The text with each byte the page has no character for replaced by 'x': a UTF-8 text
// cannot make one.
std::string withCharactersOnly(std::string text, CodePage page) {
  for (char& c : text)
    if (toUnicode(page, static_cast<std::uint8_t>(c)) == 0 && c != 0) c = 'x';
  return text;
}

// The place of the first byte the page has no character for, if there is one.
std::optional<std::size_t> firstWithoutCharacter(const std::string& text, CodePage page) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] != 0 && toUnicode(page, static_cast<std::uint8_t>(text[i])) == 0) return i;
  return std::nullopt;
}

std::string utf8Of(const std::string& text, CodePage page) {
  std::string utf8;
  for (char c : text) {
    std::uint8_t bytes[MaxUtf8Length];
    std::size_t length = encodeUtf8(toUnicode(page, static_cast<std::uint8_t>(c)), bytes);
    utf8.append(reinterpret_cast<const char*>(bytes), length);
  }
  return utf8;
}

void expectSame(const Outcome& utf8, const Outcome& codePage) {
  EXPECT_FALSE(utf8.fault.has_value());
  EXPECT_FALSE(utf8.fileError);
  EXPECT_EQ(utf8.bytes, codePage.bytes);
  ASSERT_EQ(utf8.result.has_value(), codePage.result.has_value());
  if (!utf8.result) return;
  EXPECT_EQ(utf8.result->problem, codePage.result->problem);
  EXPECT_EQ(utf8.result->line, codePage.result->line);
  EXPECT_EQ(utf8.result->column, codePage.result->column);
  EXPECT_EQ(utf8.result->byte, codePage.result->byte);
}

class Generator {
 public:
  explicit Generator(std::uint32_t seed) : random_(seed) {}

  // A text table in code page bytes: a header, then lines of any length, with every kind of
  // line end, empty lines and now and then a tab or a marker byte.
  std::string text() {
    const int fieldCount = number(1, 8);
    std::vector<int> widths;
    std::string text;
    int lineWidth = 0;
    for (int field = 0; field < fieldCount; ++field) {
      const int width = chance(8) ? number(13, MaxStoredWidth) : number(0, 12);
      text += padded(word(number(0, width)), width) + "|";
      lineWidth += width + 1;
    }
    const int lineCount = number(0, 8);
    for (int line = 0; line < lineCount; ++line) {
      text += lineEnd();
      if (chance(6)) text += lineEnd();
      text += chance(2) ? padded(word(number(0, lineWidth)), lineWidth) : word(number(0, 40));
    }
    if (chance(2)) text += lineEnd();
    return text;
  }

  // Any bytes behind a signature: the binary reader takes whatever it is given.
  std::string database() {
    std::string bytes = "DBF";
    for (int i = number(0, 300); i > 0; --i) {
      switch (number(0, 5)) {
        case 0:
          bytes += static_cast<char>(number(0xFA, 0xFF));
          break;
        case 1:
          bytes += static_cast<char>(number(0, 12));
          break;
        default:
          bytes += static_cast<char>(number(0x20, 0xF9));
      }
    }
    return bytes;
  }

 private:
  int number(int low, int high) { return std::uniform_int_distribution(low, high)(random_); }
  bool chance(int oneIn) { return number(1, oneIn) == 1; }

  std::string lineEnd() {
    static const char* const Ends[] = {"\r\n", "\n", "\r"};
    return Ends[number(0, 2)];
  }

  // Latin letters, spaces, letters and box drawing above 0x7F, and rarely a tab or a marker.
  std::string word(int length) {
    std::string word;
    for (int i = 0; i < length; ++i) {
      switch (number(0, 99)) {
        case 0:
          word += static_cast<char>(number(0xFA, 0xFF));
          break;
        case 1:
          word += '\t';
          break;
        default:
          switch (number(0, 3)) {
            case 0:
              word += static_cast<char>(number('a', 'z'));
              break;
            case 1:
              word += ' ';
              break;
            case 2:
              word += static_cast<char>(number(0xB0, 0xF9));  // box drawing, letters, signs
              break;
            default:
              word += static_cast<char>(number(0x80, 0xAF));
          }
      }
    }
    return word;
  }

  static std::string padded(std::string text, int width) {
    text.resize(static_cast<std::size_t>(width), ' ');
    return text;
  }

  std::mt19937 random_;
};

TEST(Utf8RoundTrip, Utf8TextGivesTheDatabaseOfItsCodePageForm) {
  Generator generator(20260115);
  int accepted = 0;
  int refused = 0;
  for (CodePage page : AllCodePages) {
    for (int table = 0; table < 100; ++table) {
      const std::string text = withCharactersOnly(generator.text(), page);
      SCOPED_TRACE("table " + std::to_string(table) + ": " + text.substr(0, 200));
      const Outcome codePage = convert(text, false, std::nullopt);
      expectSame(convert(utf8Of(text, page), false, page, table % 4), codePage);
      (codePage.result ? refused : accepted)++;
    }
  }
  // The generated tables reach both outcomes.
  EXPECT_GT(accepted, 500);
  EXPECT_GT(refused, 100);
}

TEST(Utf8RoundTrip, EveryDatabaseComesBackAsThroughCodePageText) {
  Generator generator(20260116);
  for (CodePage page : AllCodePages) {
    SCOPED_TRACE(codePageNumber(page));
    for (int table = 0; table < 150; ++table) {
      // Half what the converter writes, half any bytes at all.
      std::string database;
      if (table % 2 == 0) {
        const Outcome written =
            convert(withCharactersOnly(generator.text(), page), false, std::nullopt);
        if (written.result) continue;
        database = written.bytes;
      } else {
        database = generator.database();
      }
      SCOPED_TRACE("table " + std::to_string(table));

      const Outcome text = convert(database, true, std::nullopt);
      const Outcome utf8Text = convert(database, true, page);
      if (std::optional<std::size_t> at = firstWithoutCharacter(text.bytes, page)) {
        // Refused at that byte, which the page's tables cannot show.
        ASSERT_TRUE(utf8Text.fault.has_value());
        EXPECT_EQ(utf8Text.fault->problem, EncodingProblem::NoCharacter);
        EXPECT_EQ(utf8Text.fault->offset, *at);
        EXPECT_EQ(utf8Text.fault->sequence[0], static_cast<std::uint8_t>(text.bytes[*at]));
        continue;
      }
      EXPECT_EQ(utf8Text.bytes, utf8Of(text.bytes, page));
      ASSERT_EQ(utf8Text.result.has_value(), text.result.has_value());

      const Outcome back = convert(text.bytes, false, std::nullopt);
      expectSame(convert(utf8Text.bytes, false, page), back);
    }
  }
}

}  // namespace
}  // namespace tc
