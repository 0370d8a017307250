// Runs a conversion over bytes in memory, for the conversion tests and the round-trip checks.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "convert/conversions.h"
#include "platform/memory_files.h"

namespace tc::testing {

struct Converted {
  std::string bytes;        // what the conversion wrote
  ConversionResult result;  // what it refused, if anything
  bool fileError = false;
  ConversionStats stats;
};

enum class Direction { BinaryToText, TextToBinary };

// `input` is the whole file: for the binary-to-text direction it starts with its signature,
// which is taken off first as the input check does. `pieceSize` cuts the reads into pieces.
// What the conversion warns of goes to `warnings`, when given.
inline Converted convert(Direction direction, const std::string& input, TableKind kind,
                         std::size_t pieceSize = 0, ContentWarnings* warnings = nullptr) {
  MemoryInputFile in(input, pieceSize);
  MemoryOutputFile out;
  FileErrorLatch latch;
  ByteReader reader(in, latch, "in");
  ByteWriter writer(out, latch, "out");
  Converted converted;
  if (direction == Direction::BinaryToText) {
    for (std::size_t i = 0; i < SignatureSize && !reader.atEnd(); ++i) reader.get();
    converted.result = convertBinaryToText(reader, writer, kind, warnings, &converted.stats);
  } else {
    converted.result = convertTextToBinary(reader, writer, kind, warnings, &converted.stats);
  }
  writer.flush();
  converted.bytes = out.bytes();
  converted.fileError = latch.isSet();
  return converted;
}

inline Converted binaryToText(const std::string& input, TableKind kind, std::size_t pieceSize = 0) {
  return convert(Direction::BinaryToText, input, kind, pieceSize);
}

inline Converted textToBinary(const std::string& input, TableKind kind, std::size_t pieceSize = 0) {
  return convert(Direction::TextToBinary, input, kind, pieceSize);
}

// Converts with whole reads and with reads cut into pieces of 1 and 3 bytes: each must give
// `expected` and refuse nothing.
inline void expectConverted(Direction direction, const std::string& input, TableKind kind,
                            const std::string& expected) {
  for (std::size_t pieceSize : {0, 1, 3}) {
    SCOPED_TRACE("piece size " + std::to_string(pieceSize));
    Converted converted = convert(direction, input, kind, pieceSize);
    EXPECT_FALSE(converted.result.has_value());
    EXPECT_FALSE(converted.fileError);
    EXPECT_EQ(converted.bytes, expected);
  }
}

}  // namespace tc::testing
