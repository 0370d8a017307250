// The top-level control flow of a run and the conversion of one file.
#include "driver/table_converter.h"

#include <algorithm>
#include <cerrno>
#include <new>

#include "convert/streamed_conversion.h"
#include "convert/utf8_text.h"
#include "driver/console_rows.h"
#include "driver/console_text.h"
#include "driver/csv_files.h"
#include "driver/input_check.h"
#include "driver/options.h"
#include "driver/output_name.h"
#include "driver/run_outputs.h"
#include "driver/wait_line.h"

namespace tc {
namespace {

void showBanner(ConsoleRows& console) {
  console.lineEnd();
  console.line(Row::Title);
  console.line(Row::Notice);
  console.lineEnd();
}

// The help, with the banner before it unless left out; one text wherever it goes.
std::string helpText(const MessageCatalog& catalog, bool banner) {
  std::string text;
  auto line = [&](Row row) {
    text += catalog[row];
    text += LineEnd;
  };
  if (banner) {
    text += LineEnd;
    line(Row::Title);
    line(Row::Notice);
    text += LineEnd;
  }
  for (Row row :
       {Row::Usage, Row::Example, Row::OptionsHeading, Row::OptionPt, Row::OptionDt, Row::OptionTp,
        Row::OptionTd, Row::OptionHelp, Row::OptionHelpOutput, Row::OptionVersion})
    line(row);
  for (const FlagForm& flag : flagForms()) line(flag.helpRow);
  for (Row row : {Row::OptionEndOfFlags, Row::NamesNote, Row::StandardStreamNote}) line(row);
  text += LineEnd;
  return text;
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

// The help or the version on standard output; a failed write is told on the console.
int toStandardOutput(Platform& platform, ConsoleRows& console, const std::string& text) {
  if (int error = platform.writeStandardOutput(text, TextKind::Catalog); error != 0)
    return fileFailure(console, FileError{"", error, FileRole::StandardOutput});
  return ExitConverted;
}

int invalidOption(ConsoleRows& console, const std::optional<std::string>& argument) {
  console.errorRow(Row::InvalidOption);
  console.invalidOptionDetail(argument);
  console.lineEnd();
  return ExitInvalidOption;
}

// An output that may not be written; `outName` empty for standard output.
int outputRefusal(ConsoleRows& console, OutputClash clash, const std::string& outName) {
  if (clash == OutputClash::ReplacesInput)
    return plainEnding(console, Row::SameFile, ExitFileFailure);
  console.errorRow(clash == OutputClash::WrittenBefore ? Row::OutputWrittenBefore
                                                       : Row::OutputIsStandardOutput);
  console.outputDetail(outName);
  console.lineEnd();
  return ExitFileFailure;
}

// A new output may be read by whom the input may be read, never by more; its owner may
// always write it, so that it can be edited and converted again.
unsigned newOutputMode(const FileFacts& input) {
  return (input.permissions & 0666) | 0600;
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

// Converts one file; never pauses. With `utf8` the text is UTF-8 over that code page: a text
// input is decoded on its way in, a text output encoded on its way out.
int convertFileOrThrow(const std::string& name, ConversionMode mode, const RunFlags& flags,
                       Platform& platform, ConsoleRows& console, RunOutputs& outputs) {
  const bool quiet = flags.quiet;
  const std::optional<CodePage> utf8 = flags.utf8;
  const bool standardStreams = name == StandardStreamName;
  if (standardStreams) {
    // Before a byte is read, so that a refused run leaves standard input as it was.
    if (OutputClash clash = outputs.checkStandardStreams(); clash != OutputClash::None)
      return outputRefusal(console, clash, {});
  }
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
  std::optional<TableColumns> like;
  if (flags.like) {
    LikeTable table = readLikeTable(platform, *flags.like, utf8);
    if (table.verdict != InputVerdict::Accepted)
      return likeTableFailure(console, table, *flags.like, utf8);
    like = std::move(table.columns);
  }
  CsvConversion csv(platform, name, mode, flags);
  if (flags.csv) decoding = csv.layer(decoding);
  CheckedInput input = checkInput(platform, name, mode, latch, decoding,
                                  flags.csv && !readsBinary(mode) ? 0 : MinimumInputSize);
  switch (input.verdict) {
    case InputVerdict::NotFound:
      return plainEnding(console, Row::NotFound, ExitInvalidInput);
    case InputVerdict::Invalid:
      // A pipe that ended at a fault of its text before it gave the minimum.
      if (fault) return refusal(console, std::nullopt, fault, utf8);
      console.errorRow(Row::InvalidInput);
      console.invalidInputDetail(input.invalid);
      console.lineEnd();
      return ExitInvalidInput;
    case InputVerdict::FileFailure:
      return fileFailure(console, *latch.error());
    case InputVerdict::Accepted:
      break;
  }

  WaitLine waitLine(platform, console, standardStreams ? 0 : input.facts.size, quiet);
  std::string outName;
  auto outputError = [&](int code) {
    return FileError{outName, code, standardStreams ? FileRole::StandardOutput : FileRole::Named};
  };
  Opened<OutputFile> output;
  if (standardStreams) {
    output = platform.openStandardOutput();
  } else {
    outName = flags.csv && readsBinary(mode) ? outputName(name, "csv") : outputName(name, mode);
    FileFacts existing = platform.lookUp(outName);
    OutputClash clash =
        sameFile(existing, input.facts) ? OutputClash::ReplacesInput : outputs.checkNamed(existing);
    if (clash != OutputClash::None) {
      waitLine.finish(false);
      return outputRefusal(console, clash, outName);
    }
    output = platform.createOutput(outName, newOutputMode(input.facts));
  }
  if (!output.file) {
    waitLine.finish(false);
    return fileFailure(console, outputError(output.error));
  }
  if (standardStreams) outputs.wroteStandardOutput();

  if (utf8 && readsBinary(mode)) {
    static constexpr std::uint8_t ByteOrderMark[] = {0xEF, 0xBB, 0xBF};
    if (flags.bom) {
      if (int error = output.file->write(ByteOrderMark, sizeof ByteOrderMark); error != 0)
        latch.set(outputError(error));
    }
    output.file = std::make_unique<Utf8EncodingOutput>(std::move(output.file), *utf8);
  }
  if (decoder != nullptr)
    waitLine.follow(*input.reader, [decoder](std::uint64_t) { return decoder->bytesDecoded(); });
  else
    waitLine.follow(*input.reader);
  ContentWarnings warnings;
  ConversionResult refused = flags.csv
                                 ? csv.convert(*input.reader, *output.file, latch, outName,
                                               like ? &*like : nullptr, &warnings)
                                 : convertStreamed(*input.reader, *output.file, latch, outName,
                                                   readsBinary(mode), tableKind(mode), &warnings);
  // The decoded text ends at the decoder's fault: what the conversion refused before that
  // point comes first, and whatever ended it there is the fault's doing.
  if (fault && refused && refused->byteOffset < fault->offset) fault.reset();
  if (!latch.isSet() && !refused && !fault) {
    if (int error = output.file->commit(); error != 0) {
      latch.set(outputError(error));
    } else if (!standardStreams) {
      outputs.wrote(platform.lookUp(outName));
    }
  }
  waitLine.finish(!latch.isSet() && !refused && !fault);
  // An output that was not committed is removed here, leaving an older file as it was.
  output.file.reset();
  if (latch.isSet()) return fileFailure(console, *latch.error());
  if (refused || fault) return refusal(console, refused, fault, utf8);
  if (!quiet) console.line(Row::DoneNote);
  console.warnings(warnings);
  return ExitConverted;
}

// A buffer that cannot be allocated fails this file alone, as a file error; the output's
// temporary file is gone by the time the exception arrives here.
int convertFile(const std::string& name, ConversionMode mode, const RunFlags& flags,
                Platform& platform, ConsoleRows& console, RunOutputs& outputs) {
  try {
    return convertFileOrThrow(name, mode, flags, platform, console, outputs);
  } catch (const std::bad_alloc&) {
    const bool standardStreams = name == StandardStreamName;
    return fileFailure(console,
                       FileError{standardStreams ? std::string() : name, ENOMEM,
                                 standardStreams ? FileRole::StandardInput : FileRole::Named});
  }
}

int convertAll(const CommandLine& command, Platform& platform, ConsoleRows& console) {
  // No name at all is a name that names nothing.
  std::vector<std::string> names = command.names;
  if (names.empty()) names.emplace_back();
  int status = ExitConverted;
  RunOutputs outputs(platform, names);
  for (const std::string& name : names) {
    if (names.size() > 1) console.headingForNext(name);
    status = std::max(status,
                      convertFile(name, command.mode, command.flags, platform, console, outputs));
    console.dropHeading();
  }
  return status;
}

}  // namespace

std::string_view programVersion() {
  return TC_VERSION;
}

int runTableConverter(const std::vector<std::string>& arguments, Platform& platform,
                      const MessageCatalog& catalog) {
  const CommandLine command = parseCommandLine(arguments);
  const bool quiet = command.flags.quiet;
  ConsoleRows console(platform, catalog);
  switch (command.action) {
    case Action::Version:
      return toStandardOutput(platform, console,
                              versionLine(catalog, programVersion()) + std::string(LineEnd));
    case Action::HelpOnOutput:
      return toStandardOutput(platform, console, helpText(catalog, !quiet));
    case Action::HelpOnConsole:
      console.catalogText(helpText(catalog, !quiet));
      return ExitConverted;
    case Action::InvalidOption:
    case Action::Convert:
      break;
  }
  if (!quiet) showBanner(console);
  int status = command.action == Action::InvalidOption
                   ? invalidOption(console, command.invalidArgument)
                   : convertAll(command, platform, console);
  // The pause lets the messages be read on a console window that closes with the program;
  // anywhere else it would only hold up the shell or the script.
  if (platform.consoleIsTerminal() && !command.flags.noWait) platform.pause(EndingPause);
  return status;
}

}  // namespace tc
