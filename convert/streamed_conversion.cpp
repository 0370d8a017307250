// A conversion from an open reader to an output file.
#include "convert/streamed_conversion.h"

#include "convert/conversions.h"
#include "convert/json_conversion.h"

namespace tc {

namespace {

// Refusals that say the input ended before something was complete.
bool endedEarly(ContentProblem problem) {
  return problem == ContentProblem::HeaderUnterminated || problem == ContentProblem::NoHeaderRow ||
         problem == ContentProblem::UnclosedQuote;
}

}  // namespace

void settleDecodingFault(ConversionOutcome& outcome,
                         const std::optional<EncodingError>* decodingFault) {
  if (decodingFault != nullptr && *decodingFault &&
      !(outcome.refused && !endedEarly(outcome.refused->problem) &&
        outcome.refused->byteOffset < (*decodingFault)->offset))
    outcome.encodingFault = *decodingFault;
  if (outcome.encodingFault) outcome.refused.reset();
}

void convertStreamed(ByteReader& input, OutputFile& output, FileErrorLatch& latch,
                     const std::string& outputName, bool toText, TableKind kind,
                     ConversionOutcome& outcome,
                     const std::optional<EncodingError>* decodingFault) {
  ByteWriter writer(output, latch, outputName);
  outcome.refused = toText ? convertBinaryToText(input, writer, kind, &outcome.warnings)
                           : convertTextToBinary(input, writer, kind, &outcome.warnings);
  settleDecodingFault(outcome, decodingFault);
  // A refused conversion writes no more: what stands in the buffer would only be a part of
  // a table that is not to be.
  if (outcome.converted()) writer.flush();
}

void convertStreamedToJson(ByteReader& input, OutputFile& output, FileErrorLatch& latch,
                           const std::string& outputName, TableKind kind, CodePage page,
                           ConversionOutcome& outcome) {
  ByteWriter writer(output, latch, outputName);
  outcome.refused = convertBinaryToJson(input, writer, kind, page, &outcome.warnings);
  if (outcome.converted()) writer.flush();
}

}  // namespace tc
