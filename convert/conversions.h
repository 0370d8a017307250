// The two conversions. Each reads its whole input through `input` and writes the converted
// table through `output`; neither opens, closes or renames anything.
#pragma once

#include <cstdint>

#include "convert/byte_stream.h"
#include "convert/content_error.h"
#include "convert/content_warning.h"
#include "formats/table_format.h"

namespace tc {

// A database or pattern file, positioned behind its signature, to a text table. `kind`
// (from the option, not from the signature) says whether records follow the header.
// What it notices and converts anyway goes to `warnings`, when given.
ConversionResult convertBinaryToText(ByteReader& input, ByteWriter& output, TableKind kind,
                                     ContentWarnings* warnings = nullptr);

// Which way a conversion took its records, for tests and benchmarks to see the fast path at
// work.
struct ConversionStats {
  std::uint64_t fastPathRecords = 0;
  std::uint64_t byteStepRecords = 0;
};

// A text table, from its first byte, to a database or pattern file of `kind`. Warnings go to
// `warnings` and the count of records taken each way to `stats`, when given.
ConversionResult convertTextToBinary(ByteReader& input, ByteWriter& output, TableKind kind,
                                     ContentWarnings* warnings = nullptr,
                                     ConversionStats* stats = nullptr);

}  // namespace tc
