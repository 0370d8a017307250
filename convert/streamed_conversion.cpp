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
  if (decodingFault != nullptr && *decodingFault &&
      !(outcome.refused && outcome.refused->problem != ContentProblem::HeaderUnterminated &&
        outcome.refused->byteOffset < (*decodingFault)->offset))
    outcome.encodingFault = *decodingFault;
  if (outcome.encodingFault) outcome.refused.reset();
  // A refused conversion writes no more: what stands in the buffer would only be a part of
  // a table that is not to be.
  if (outcome.converted()) writer.flush();
  return outcome;
}

}  // namespace tc
