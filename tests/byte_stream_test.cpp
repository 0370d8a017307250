// The buffered streams: every byte arrives in order however the reads are cut and wherever a
// buffer ends, a failed write is reported and nothing is written after it, and a whole
// conversion over many buffers writes what one over a single buffer writes.
#include "convert/byte_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "convert/conversions.h"
#include "convert/streamed_conversion.h"
#include "platform/memory_files.h"

namespace tc {
namespace {

// Bytes that differ from one place to the next, so that any reordering shows.
std::string patterned(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t at = 0; at < size; ++at)
    bytes[at] = static_cast<char>((at * 131 + at / 4093) % 251);
  return bytes;
}

// Copies the input through a reader of 4096 bytes and a writer of 1000, by each of the
// writer's ways of taking bytes in turn.
void copyThroughStreams(MemoryInputFile& in, OutputFile& out, FileErrorLatch& latch) {
  ByteReader reader(in, latch, "in", 4096);
  ByteWriter writer(out, latch, "out", 1000);
  int way = 0;
  for (auto window = reader.window(); !window.empty(); window = reader.window(), ++way) {
    switch (way % 3) {
      case 0:
        writer.write(window.first(window.size() / 2));
        writer.write(window.subspan(window.size() / 2));
        break;
      case 1:
        for (std::uint8_t byte : window) writer.put(byte);
        break;
      default:
        for (auto rest = window; !rest.empty();) {
          std::span<std::uint8_t> room = writer.room(1);
          std::size_t count = std::min(room.size(), rest.size());
          std::memcpy(room.data(), rest.data(), count);
          writer.advance(count);
          rest = rest.subspan(count);
        }
    }
    reader.skip(window.size());
  }
  writer.flush();
}

TEST(ByteStreamTest, KeepsEveryByteInOrder) {
  const std::string input = patterned(1'000'003);
  // Whole reads, and reads of odd sizes that end anywhere in a buffer.
  for (std::size_t pieceSize : {0, 777}) {
    SCOPED_TRACE("piece size " + std::to_string(pieceSize));
    MemoryInputFile in(input, pieceSize);
    MemoryOutputFile out;
    FileErrorLatch latch;
    copyThroughStreams(in, out, latch);
    EXPECT_FALSE(latch.isSet());
    EXPECT_EQ(out.bytes(), input);
  }
}

TEST(ByteStreamTest, AWindowOfAtLeastSomeBytesCarriesWhatWasNotTaken) {
  // Windows of every size the reader promises, taken in steps that end anywhere, over reads
  // cut into pieces and buffers smaller than the windows asked for.
  const std::string input = patterned(100'003);
  struct Case {
    std::size_t bufferSize, pieceSize, least, step;
  };
  const Case cases[] = {{4096, 0, 257, 100},  {4096, 777, 4096, 4000}, {16, 0, 321, 7},
                        {1, 3, 300, 299},     {65536, 0, 1, 1},        {100, 1, 4096, 4096},
                        {4096, 0, 4096, 4095}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "buffer " << c.bufferSize << " pieces " << c.pieceSize
                                      << " least " << c.least << " step " << c.step);
    MemoryInputFile in(input, c.pieceSize);
    FileErrorLatch latch;
    ByteReader reader(in, latch, "in", c.bufferSize);
    std::string read;
    for (;;) {
      const std::span<const std::uint8_t> window = reader.window(c.least);
      if (window.empty()) break;
      ASSERT_EQ(reader.offset(), read.size());
      // As many as asked for, unless the input ends first.
      ASSERT_GE(window.size(), std::min(c.least, input.size() - read.size()));
      ASSERT_EQ(std::string(window.begin(), window.end()),
                input.substr(read.size(), window.size()));
      const std::size_t taken = std::min(c.step, window.size());
      read.append(window.begin(), window.begin() + static_cast<std::ptrdiff_t>(taken));
      reader.skip(taken);
    }
    EXPECT_FALSE(latch.isSet());
    EXPECT_EQ(read, input);
    EXPECT_EQ(reader.offset(), input.size());
  }
}

TEST(ByteStreamTest, AFailedWriteIsReportedAndNothingFollowsIt) {
  const std::string input = patterned(200'000);
  MemoryInputFile in(input);
  MemoryOutputFile out({}, 50'500);
  FileErrorLatch latch;
  copyThroughStreams(in, out, latch);
  ASSERT_TRUE(latch.isSet());
  EXPECT_EQ(latch.error()->code, ENOSPC);
  EXPECT_EQ(latch.error()->path, "out");
  EXPECT_EQ(out.bytes(), input.substr(0, 50'000));
}

// Converts `input` (a database from its signature on, or a text) in one direction: in a
// single buffer when `pieceSize` is npos, else through the program's streams with reads cut
// into pieces of that size (0: as large as the buffer).
std::string converted(const std::string& input, bool toText, std::size_t pieceSize) {
  const bool single = pieceSize == std::string::npos;
  MemoryInputFile in(input, single ? 0 : pieceSize);
  MemoryOutputFile out;
  FileErrorLatch latch;
  ByteReader reader(in, latch, "in", single ? input.size() + 1 : StreamBufferSize);
  if (toText) {
    for (std::size_t i = 0; i < SignatureSize; ++i) {
      EXPECT_FALSE(reader.atEnd());
      reader.get();
    }
  }
  ConversionResult refused;
  if (single) {
    ByteWriter writer(out, latch, "out", 4 * input.size());
    refused = toText ? convertBinaryToText(reader, writer, TableKind::Database)
                     : convertTextToBinary(reader, writer, TableKind::Database);
    writer.flush();
  } else {
    ConversionOutcome outcome;
    convertStreamed(reader, out, latch, "out", toText, TableKind::Database, outcome);
    refused = outcome.refused;
  }
  EXPECT_FALSE(refused.has_value());
  EXPECT_FALSE(latch.isSet());
  return out.bytes();
}

TEST(ByteStreamTest, AConversionOverManyBuffersWritesWhatOneBufferWrites) {
  // Lines of every shape, in a cycle whose length is prime to the buffers' sizes, so that
  // buffer ends fall anywhere in them: full, trimmed, short, long, cut by a tab, with each
  // line end, and empty lines.
  const char* const lines[] = {"Ivan Petrov   42 Moscow  \r\n",
                               "Ivan Petrov   42 Moscow\r\n",
                               "Petr\r\n",
                               "Anna          7\n",
                               "\r\n",
                               "Olga Ivanova  19 Kazan   trailing text\r",
                               "Boris\t       3\r\n",
                               "\n",
                               "Kirill        \r\n"};
  std::string text = "Name         |Age|City    |\r\n\r\n";
  for (std::size_t line = 0; text.size() < 3 * StreamBufferSize + 12'345; ++line)
    text += lines[line % std::size(lines)];

  const std::string database = converted(text, false, std::string::npos);
  ASSERT_GT(database.size(), 2 * StreamBufferSize);
  const std::string back = converted(database, true, std::string::npos);
  ASSERT_GT(back.size(), 2 * StreamBufferSize);
  for (std::size_t pieceSize : {0, 4093, 65'521}) {
    SCOPED_TRACE("piece size " + std::to_string(pieceSize));
    EXPECT_TRUE(converted(text, false, pieceSize) == database);
    EXPECT_TRUE(converted(database, true, pieceSize) == back);
  }
}

}  // namespace
}  // namespace tc
