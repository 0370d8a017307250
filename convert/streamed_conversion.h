// A whole conversion over the program's streams, as the driver and the benchmark run it: on
// two threads taking turns where they can, else with the writes behind on a worker thread;
// the output flushed at the end, not committed.
#pragma once

#include <string>

#include "convert/byte_stream.h"
#include "convert/content_error.h"
#include "convert/content_warning.h"
#include "formats/table_format.h"
#include "platform/file_error.h"
#include "platform/platform.h"

namespace tc {

// `toText` picks the direction; file errors go to `latch`, as the streams report them.
ConversionResult convertStreamed(ByteReader& input, OutputFile& output, FileErrorLatch& latch,
                                 const std::string& outputName, bool toText, TableKind kind,
                                 ContentWarnings* warnings = nullptr);

}  // namespace tc
