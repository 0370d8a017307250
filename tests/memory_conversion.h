// Runs a conversion over bytes in memory, as the program's streams would over files: for the
// conversion tests, the round-trip checks and the fuzz targets.
#pragma once

#include <cstddef>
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
// which is taken off first as the input check does. `pieceSize` cuts the reads into pieces
// (0: as large as the buffer), and `bufferSize` is that of both streams. What the conversion
// warns of goes to `warnings`, when given.
inline Converted convert(Direction direction, const std::string& input, TableKind kind,
                         std::size_t pieceSize = 0, ContentWarnings* warnings = nullptr,
                         std::size_t bufferSize = StreamBufferSize) {
  MemoryInputFile in(input, pieceSize);
  MemoryOutputFile out;
  FileErrorLatch latch;
  ByteReader reader(in, latch, "in", bufferSize);
  ByteWriter writer(out, latch, "out", bufferSize);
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

}  // namespace tc::testing
