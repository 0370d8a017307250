// Conversions over bytes in memory with the test framework's checks, for the conversion tests
// and the round-trip checks.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/memory_conversion.h"

namespace tc::testing {

inline Converted binaryToText(const std::string& input, TableKind kind, std::size_t pieceSize = 0) {
  return convert(Direction::BinaryToText, input, kind, pieceSize);
}

inline Converted textToBinary(const std::string& input, TableKind kind, std::size_t pieceSize = 0) {
  return convert(Direction::TextToBinary, input, kind, pieceSize);
}

// The byte steps alone: reads of 5 bytes, and streams of 64 bytes, in which no whole record,
// line or field's text fits.
inline constexpr std::size_t StepsPieces = 5;
inline constexpr std::size_t StepsBuffers = 64;
inline Converted bySteps(Direction direction, const std::string& input, TableKind kind) {
  return convert(direction, input, kind, StepsPieces, nullptr, StepsBuffers);
}

// Converts with whole reads, with reads cut into pieces of 1 and 3 bytes, and by the byte
// steps alone: each must give `expected` and refuse nothing.
inline void expectConverted(Direction direction, const std::string& input, TableKind kind,
                            const std::string& expected) {
  for (std::size_t pieceSize : {0, 1, 3, 5}) {
    SCOPED_TRACE("piece size " + std::to_string(pieceSize));
    Converted converted = pieceSize == StepsPieces ? bySteps(direction, input, kind)
                                                   : convert(direction, input, kind, pieceSize);
    EXPECT_FALSE(converted.result.has_value());
    EXPECT_FALSE(converted.fileError);
    EXPECT_EQ(converted.bytes, expected);
  }
}

}  // namespace tc::testing
