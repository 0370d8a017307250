// The top-level control flow of a run and the conversion of one file.
#include "driver/table_converter.h"

#include <algorithm>

#include "convert/streamed_conversion.h"
#include "convert/utf8_text.h"
#include "driver/console_rows.h"
#include "driver/input_check.h"
#include "driver/options.h"
#include "driver/output_name.h"
#include "driver/text_encoding.h"
#include "driver/wait_line.h"

namespace tc {
namespace {

void showBanner(ConsoleRows& console) {
  console.lineEnd();
  console.line(Row::Title);
  console.line(Row::Notice);
  console.lineEnd();
}

void showHelp(ConsoleRows& console) {
  for (Row row : {Row::Usage, Row::Example, Row::OptionsHeading, Row::OptionPt, Row::OptionDt,
                  Row::OptionTp, Row::OptionTd, Row::OptionHelp})
    console.line(row);
  console.lineEnd();
}

int fileFailure(ConsoleRows& console, const FileError& error) {
  console.errorRow(Row::FileError);
  console.fileDetail(error);
  console.lineEnd();
  return ExitFileFailure;
}

int plainEnding(ConsoleRows& console, Row row, int status) {
  console.errorRow(row);
  console.lineEnd();
  return status;
}

// A refusal of the content: the decoder's fault, else the conversion's.
int refusal(ConsoleRows& console, const ConversionResult& refused,
            const std::optional<EncodingError>& fault, std::optional<CodePage> utf8) {
  console.errorRow(Row::InvalidInput);
  if (fault)
    console.encodingDetail(*fault, *utf8);
  else
    console.contentDetail(*refused, utf8);
  console.lineEnd();
  return ExitInvalidInput;
}

bool sameFile(const FileFacts& a, const FileFacts& b) {
  return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
}

// Converts one file; never pauses. With `utf8` the text is UTF-8 over that code page: a text
// input is decoded on its way in, a text output encoded on its way out.
int convertFile(const std::string& name, ConversionMode mode, std::optional<CodePage> utf8,
                Platform& platform, ConsoleRows& console) {
  FileErrorLatch latch;
  std::optional<EncodingError> fault;
  Utf8DecodingInput* decoder = nullptr;
  InputLayer decoding;
  if (utf8 && !readsBinary(mode)) {
    decoding = [&](std::unique_ptr<InputFile> file) -> std::unique_ptr<InputFile> {
      auto decoded = std::make_unique<Utf8DecodingInput>(std::move(file), *utf8, fault);
      decoder = decoded.get();
      return decoded;
    };
  }
  CheckedInput input = checkInput(platform, name, mode, latch, decoding);
  switch (input.verdict) {
    case InputVerdict::NotFound:
      return plainEnding(console, Row::NotFound, ExitInvalidInput);
    case InputVerdict::Invalid:
      // A pipe that ended at a fault of its text before it gave the minimum.
      if (fault) return refusal(console, std::nullopt, fault, utf8);
      return plainEnding(console, Row::InvalidInput, ExitInvalidInput);
    case InputVerdict::FileFailure:
      return fileFailure(console, *latch.error());
    case InputVerdict::Accepted:
      break;
  }

  const bool standardStreams = name == StandardStreamName;
  WaitLine waitLine(platform, console, standardStreams ? 0 : input.facts.size);
  std::string outName;
  auto outputError = [&](int code) {
    return FileError{outName, code, standardStreams ? FileRole::StandardOutput : FileRole::Named};
  };
  Opened<OutputFile> output;
  if (standardStreams) {
    output = platform.openStandardOutput();
  } else {
    outName = outputName(name, mode);
    if (sameFile(platform.lookUp(outName), input.facts)) {
      waitLine.finish(false);
      return plainEnding(console, Row::SameFile, ExitFileFailure);
    }
    output = platform.createOutput(outName);
  }
  if (!output.file) {
    waitLine.finish(false);
    return fileFailure(console, outputError(output.error));
  }

  if (utf8 && readsBinary(mode))
    output.file = std::make_unique<Utf8EncodingOutput>(std::move(output.file), *utf8);
  if (decoder != nullptr)
    waitLine.follow(*input.reader, [decoder](std::uint64_t) { return decoder->bytesDecoded(); });
  else
    waitLine.follow(*input.reader);
  ConversionResult refused = convertStreamed(*input.reader, *output.file, latch, outName,
                                             readsBinary(mode), tableKind(mode));
  // The decoded text ends at the decoder's fault: what the conversion refused before that
  // point comes first, and whatever ended it there is the fault's doing.
  if (fault && refused && refused->byteOffset < fault->offset) fault.reset();
  if (!latch.isSet() && !refused && !fault) {
    if (int error = output.file->commit(); error != 0) latch.set(outputError(error));
  }
  waitLine.finish(!latch.isSet() && !refused && !fault);
  // An output that was not committed is removed here, leaving an older file as it was.
  output.file.reset();
  if (latch.isSet()) return fileFailure(console, *latch.error());
  if (refused || fault) return refusal(console, refused, fault, utf8);
  console.line(Row::DoneNote);
  return ExitConverted;
}

}  // namespace

int runTableConverter(const std::vector<std::string>& arguments, Platform& platform,
                      const MessageCatalog& catalog) {
  ConsoleRows console(platform, catalog);
  showBanner(console);

  const EncodingArguments encoding = takeTextEncoding(arguments);
  const std::vector<std::string>& rest = encoding.rest;
  Option option = parseOption(rest.empty() || encoding.invalid ? std::string_view() : rest[0]);
  if (option.kind == OptionKind::Help) {
    showHelp(console);
    return ExitConverted;
  }
  if (option.kind == OptionKind::Invalid) {
    console.bell();
    console.line(Row::InvalidOption);
    platform.pause(EndingPause);
    return ExitInvalidOption;
  }

  // No name at all is a name that names nothing.
  std::vector<std::string> names(rest.begin() + 1, rest.end());
  if (names.empty()) names.emplace_back();
  int status = ExitConverted;
  for (const std::string& name : names) {
    if (names.size() > 1) {
      console.nativeText(name);
      console.lineEnd();
    }
    status = std::max(status, convertFile(name, option.mode, encoding.utf8, platform, console));
  }
  platform.pause(EndingPause);
  return status;
}

}  // namespace tc
