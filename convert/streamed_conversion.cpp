// A conversion from an open reader to an output file.
#include "convert/streamed_conversion.h"

#include "convert/conversions.h"

namespace tc {

ConversionOutcome convertStreamed(ByteReader& input, OutputFile& output, FileErrorLatch& latch,
                                  const std::string& outputName, bool toText, TableKind kind,
                                  const std::optional<EncodingError>* decodingFault) {
  ConversionOutcome outcome;
  ByteWriter writer(output, latch, outputName);
  outcome.refused = toText ? convertBinaryToText(input, writer, kind, &outcome.warnings)
                           : convertTextToBinary(input, writer, kind, &outcome.warnings);
  writer.flush();
  if (decodingFault != nullptr && *decodingFault &&
      !(outcome.refused && outcome.refused->byteOffset < (*decodingFault)->offset))
    outcome.encodingFault = *decodingFault;
  if (outcome.encodingFault) outcome.refused.reset();
  return outcome;
}

}  // namespace tc
