// The choice between taking turns and writing behind.
#include "convert/streamed_conversion.h"

#include "convert/conversions.h"
#include "convert/turn_taking.h"

namespace tc {

ConversionResult convertStreamed(ByteReader& input, OutputFile& output, FileErrorLatch& latch,
                                 const std::string& outputName, bool toText, TableKind kind,
                                 ContentWarnings* warnings) {
  auto convert = [&](ByteWriter& writer) {
    ConversionResult result = toText ? convertBinaryToText(input, writer, kind, warnings)
                                     : convertTextToBinary(input, writer, kind, warnings);
    writer.flush();
    return result;
  };
  if (!TurnTaking::available()) {
    ByteWriter writer(output, latch, outputName, StreamBufferSize, StreamMode::Background);
    return convert(writer);
  }
  ByteWriter writer(output, latch, outputName, StreamBufferSize, StreamMode::Inline);
  TurnTaking turns;
  input.takeTurns(turns, writer);
  ConversionResult result;
  turns.run([&] { result = convert(writer); });
  input.stopTurns();
  return result;
}

}  // namespace tc
