// Tables to JSON Lines: for a database one object a record, {"NAME": "value", ...}, its names
// and values trimmed as in CSV; for a pattern one object of the names and their column widths.
// Always UTF-8, from the table's code page, escaped as JSON wants it.
#pragma once

#include "convert/byte_stream.h"
#include "convert/content_error.h"
#include "convert/content_warning.h"
#include "formats/code_pages.h"
#include "formats/table_format.h"

namespace tc {

// A database or pattern file, positioned behind its signature, to JSON Lines with the
// characters of `page`. Damaged input is read as the text conversion reads it; a byte the page
// has no character for is written as U+FFFD.
ConversionResult convertBinaryToJson(ByteReader& input, ByteWriter& output, TableKind kind,
                                     CodePage page, ContentWarnings* warnings = nullptr);

}  // namespace tc
