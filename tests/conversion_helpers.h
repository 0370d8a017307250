// Runs a conversion over bytes in memory, for the conversion tests and the round-trip checks.
#pragma once

#include <optional>
#include <string>

#include "convert/conversions.h"
#include "platform/memory_files.h"

namespace tc::testing {

struct Converted {
  std::string bytes;        // what the conversion wrote
  ConversionResult result;  // what it refused, if anything
  bool fileError = false;
};

// `input` is the whole file: for the binary-to-text direction it starts with its signature,
// which is taken off first as the input check does. `pieceSize` cuts the reads into pieces.
inline Converted binaryToText(const std::string& input, TableKind kind, std::size_t pieceSize = 0) {
  MemoryInputFile in(input, pieceSize);
  MemoryOutputFile out;
  FileErrorLatch latch;
  ByteReader reader(in, latch, "in");
  ByteWriter writer(out, latch, "out");
  for (std::size_t i = 0; i < SignatureSize && !reader.atEnd(); ++i) reader.get();
  Converted converted;
  converted.result = convertBinaryToText(reader, writer, kind);
  writer.flush();
  converted.bytes = out.bytes();
  converted.fileError = latch.isSet();
  return converted;
}

inline Converted textToBinary(const std::string& input, TableKind kind, std::size_t pieceSize = 0) {
  MemoryInputFile in(input, pieceSize);
  MemoryOutputFile out;
  FileErrorLatch latch;
  ByteReader reader(in, latch, "in");
  ByteWriter writer(out, latch, "out");
  Converted converted;
  converted.result = convertTextToBinary(reader, writer, kind);
  writer.flush();
  converted.bytes = out.bytes();
  converted.fileError = latch.isSet();
  return converted;
}

// Bytes from a string literal that may hold NULs and high bytes: bytes("DBF\x05\x04").
inline std::string bytes(const char* text, std::size_t size) {
  return std::string(text, size);
}

}  // namespace tc::testing
