// A conversion from an open reader to an output file.
#include "convert/streamed_conversion.h"

#include "convert/conversions.h"

namespace tc {

ConversionResult convertStreamed(ByteReader& input, OutputFile& output, FileErrorLatch& latch,
                                 const std::string& outputName, bool toText, TableKind kind,
                                 ContentWarnings* warnings) {
  ByteWriter writer(output, latch, outputName);
  ConversionResult result = toText ? convertBinaryToText(input, writer, kind, warnings)
                                   : convertTextToBinary(input, writer, kind, warnings);
  // A refused conversion writes no more: what stands in the buffer would only be a part of
  // a table that is not to be.
  if (!result) writer.flush();
  return result;
}

}  // namespace tc
