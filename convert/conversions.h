// The two conversions. Each reads its whole input through `input` and writes the converted
// table through `output`; neither opens, closes or renames anything.
#pragma once

#include <cstdint>

#include "convert/byte_stream.h"
#include "convert/content_error.h"
#include "formats/table_format.h"

namespace tc {

// What a conversion did with the records, for tests and measurements.
struct ConversionStats {
  std::uint64_t records = 0;      // records whose line was ended
  std::uint64_t fastRecords = 0;  // of those, converted whole by the whole-record copy
  // Database to text: fields taken through the reader, as across the ends of its buffers.
  std::uint64_t steppedFields = 0;
};

// A database or pattern file, positioned behind its signature, to a text table. `kind`
// (from the option, not from the signature) says whether records follow the header.
ConversionResult convertBinaryToText(ByteReader& input, ByteWriter& output, TableKind kind);
// The same, telling in `stats` what it did with the records.
ConversionResult convertBinaryToText(ByteReader& input, ByteWriter& output, TableKind kind,
                                     ConversionStats& stats);

// A text table, from its first byte, to a database or pattern file of `kind`.
ConversionResult convertTextToBinary(ByteReader& input, ByteWriter& output, TableKind kind);

}  // namespace tc
