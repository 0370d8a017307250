// The text route's conversion of one file, as the driver runs it: a reader and an output in,
// the outcome out. Also the rule, shared with the CSV route, that settles a UTF-8 decoder's
// fault against what the conversion refused.
#pragma once

#include <optional>
#include <string>

#include "convert/byte_stream.h"
#include "convert/content_error.h"
#include "convert/content_warning.h"
#include "convert/utf8_text.h"
#include "formats/table_format.h"
#include "platform/file_error.h"
#include "platform/platform.h"

namespace tc {

// What a conversion gave besides its output. File errors are the latch's.
struct ConversionOutcome {
  ConversionResult refused;                    // what the conversion refused
  std::optional<EncodingError> encodingFault;  // what ended a UTF-8 text before that
  ContentWarnings warnings;                    // what it converted but warns of
  bool changedWhileRead = false;  // an input read twice was not the same file the second time
  bool converted() const { return !refused && !encodingFault && !changedWhileRead; }
};

// The decoder's fault over what the conversion refused: the text ended at the fault, so a
// refusal before it comes first, unless that refusal is that the text ended.
void settleDecodingFault(ConversionOutcome& outcome,
                         const std::optional<EncodingError>* decodingFault);

// `toText` picks the direction; file errors go to `latch`, as the streams report them. The
// warnings go to `outcome` as they are found, and what was refused before the last write.
// With `decodingFault`, the input is a UTF-8 text whose decoder puts its fault there,
// settled as above. A refused conversion leaves what its buffer holds unwritten. A buffer
// that cannot be allocated throws std::bad_alloc.
void convertStreamed(ByteReader& input, OutputFile& output, FileErrorLatch& latch,
                     const std::string& outputName, bool toText, TableKind kind,
                     ConversionOutcome& outcome,
                     const std::optional<EncodingError>* decodingFault = nullptr);

// A database or pattern file to JSON Lines in UTF-8 over `page`, as above.
void convertStreamedToJson(ByteReader& input, OutputFile& output, FileErrorLatch& latch,
                           const std::string& outputName, TableKind kind, CodePage page,
                           ConversionOutcome& outcome);

}  // namespace tc
