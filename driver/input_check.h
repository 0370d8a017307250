// The input check: is the named file there, large enough, readable and, for the
// binary-to-text directions, signed "DBF" or "PBF"? An accepted input comes back open, with
// a reader positioned behind the signature in those directions.
#pragma once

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

struct CheckedInput {
  InputVerdict verdict = InputVerdict::NotFound;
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
