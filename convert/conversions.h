// The conversions of the fixed-width text form, one each way (CSV's are in csv_conversions.h).
// Each reads its whole input through `input` and writes the converted table through
// `output`; neither opens, closes or renames anything.
#pragma once

#include <cstdint>

#include "convert/byte_stream.h"
#include "convert/content_error.h"
#include "convert/content_warning.h"
#include "formats/table_format.h"

namespace tc {

// What a conversion did with the records, for tests: how many the fast path took whole, and
// how many the byte steps.
struct ConversionStats {
  std::uint64_t fastPathRecords = 0;
  std::uint64_t byteStepRecords = 0;  // text to database
  std::uint64_t records = 0;          // database to text: the records whose line was ended
};

// A database or pattern file, positioned behind its signature, to a text table. `kind`
// (from the option, not from the signature) says whether records follow the header.
// What it notices and converts anyway goes to `warnings`, and what it did with the records
// to `stats`, when given.
ConversionResult convertBinaryToText(ByteReader& input, ByteWriter& output, TableKind kind,
                                     ContentWarnings* warnings = nullptr,
                                     ConversionStats* stats = nullptr);

// A text table, from its first byte, to a database or pattern file of `kind`. Warnings go to
// `warnings` and the count of records taken each way to `stats`, when given.
ConversionResult convertTextToBinary(ByteReader& input, ByteWriter& output, TableKind kind,
                                     ContentWarnings* warnings = nullptr,
                                     ConversionStats* stats = nullptr);

}  // namespace tc
