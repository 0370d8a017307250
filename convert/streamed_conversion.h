// A whole conversion over the program's streams, as the driver and the benchmark run it: on
// the calling thread, with one output buffer; the output flushed at the end unless the
// conversion was refused, not committed.
#pragma once

#include <string>

#include "convert/byte_stream.h"
#include "convert/content_error.h"
#include "convert/content_warning.h"
#include "formats/table_format.h"
#include "platform/file_error.h"
#include "platform/platform.h"

namespace tc {

// `toText` picks the direction; file errors go to `latch`, as the streams report them. A
// buffer that cannot be allocated throws std::bad_alloc.
ConversionResult convertStreamed(ByteReader& input, OutputFile& output, FileErrorLatch& latch,
                                 const std::string& outputName, bool toText, TableKind kind,
                                 ContentWarnings* warnings = nullptr);

}  // namespace tc
