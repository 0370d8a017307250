// The input check: is the named file there, readable and, for the binary-to-text directions,
// large enough and signed "DBF" or "PBF"? For the text directions, is it no binary table?
// An accepted input comes back open, with a reader positioned behind the signature in the
// binary-to-text directions.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "convert/byte_stream.h"
#include "driver/options.h"
#include "platform/file_error.h"
#include "platform/platform.h"

namespace tc {

// The name that stands for standard input (and then standard output).
inline constexpr std::string_view StandardStreamName = "-";

enum class InputVerdict { NotFound, Invalid, FileFailure, Accepted };

// Why an input is not a table file, with the facts the message shows.
enum class InvalidReason {
  TooSmall,   // `size` bytes, fewer than the minimum
  Directory,  // a directory
  Unsigned,   // `signature` holds the first bytes, which are not "DBF" or "PBF"
  Terminal,   // standard input is a terminal, which cannot hold a table
  // A text direction given a binary table: signed, with a marker byte before any "|".
  DatabaseFile,
  PatternFile,
};

struct InvalidInput {
  InvalidReason reason = InvalidReason::TooSmall;
  std::uint64_t size = 0;
  std::array<std::uint8_t, SignatureSize> signature{};
};

struct CheckedInput {
  InputVerdict verdict = InputVerdict::NotFound;
  InvalidInput invalid;  // for InputVerdict::Invalid
  std::unique_ptr<InputFile> file;
  std::unique_ptr<ByteReader> reader;
  FileFacts facts;  // of the open file
};

// Puts a layer between the opened file and its reader (a decoder of the text).
using InputLayer = std::function<std::unique_ptr<InputFile>(std::unique_ptr<InputFile>)>;

// File errors met on the way are recorded in `latch`.
CheckedInput checkInput(Platform& platform, const std::string& name, ConversionMode mode,
                        FileErrorLatch& latch, const InputLayer& layer = {});

}  // namespace tc
