// The top-level control flow of a run and the conversion of one file.
#include "driver/table_converter.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <optional>

#include "convert/streamed_conversion.h"
#include "convert/utf8_text.h"
#include "driver/console_rows.h"
#include "driver/console_text.h"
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

// One file's conversion as it goes: what each step opens, for the steps after it.
struct FileConversion {
  FileConversion(const std::string& name, ConversionMode mode, const RunFlags& flags)
      : name(name), mode(mode), flags(flags), standardStreams(name == StandardStreamName) {}

  const std::string& name;
  ConversionMode mode;
  const RunFlags& flags;
  bool standardStreams;
  FileErrorLatch latch;
  // With --utf8, a text input's decoder and the fault that ends its text.
  Utf8DecodingInput* decoder = nullptr;
  std::optional<EncodingError> decodingFault;
  CheckedInput input;
  std::optional<WaitLine> waitLine;
  std::string outName;  // empty for standard output
  Opened<OutputFile> output;

  FileError outputError(int code) const {
    return FileError{outName, code, standardStreams ? FileRole::StandardOutput : FileRole::Named};
  }
};

// Opens and checks the input, a text decoded on its way in with --utf8; the ending status
// when there is nothing to convert.
std::optional<int> openInput(FileConversion& file, Platform& platform, ConsoleRows& console,
                             RunOutputs& outputs) {
  const std::optional<CodePage> utf8 = file.flags.utf8;
  if (file.standardStreams) {
    // Before a byte is read, so that a refused run leaves standard input as it was.
    if (OutputClash clash = outputs.checkStandardStreams(); clash != OutputClash::None)
      return outputRefusal(console, clash, {});
  }
  InputLayer decoding;
  if (utf8 && !readsBinary(file.mode)) {
    decoding = [&file, utf8](std::unique_ptr<InputFile> opened) -> std::unique_ptr<InputFile> {
      auto decoded =
          std::make_unique<Utf8DecodingInput>(std::move(opened), *utf8, file.decodingFault);
      file.decoder = decoded.get();
      return decoded;
    };
  }
  file.input = checkInput(platform, file.name, file.mode, file.latch, decoding);
  switch (file.input.verdict) {
    case InputVerdict::NotFound:
      return plainEnding(console, Row::NotFound, ExitInvalidInput);
    case InputVerdict::Invalid:
      // A pipe that ended at a fault of its text before it gave the minimum.
      if (file.decodingFault) return refusal(console, std::nullopt, file.decodingFault, utf8);
      console.errorRow(Row::InvalidInput);
      console.invalidInputDetail(file.input.invalid);
      console.lineEnd();
      return ExitInvalidInput;
    case InputVerdict::FileFailure:
      return fileFailure(console, *file.latch.error());
    case InputVerdict::Accepted:
      break;
  }
  return std::nullopt;
}

// Opens the output beside the input, or standard output, a text encoded on its way out with
// --utf8; the ending status when it may not or cannot be written.
std::optional<int> openOutput(FileConversion& file, Platform& platform, ConsoleRows& console,
                              RunOutputs& outputs) {
  if (file.standardStreams) {
    file.output = platform.openStandardOutput();
  } else {
    file.outName = outputName(file.name, file.mode);
    FileFacts existing = platform.lookUp(file.outName);
    OutputClash clash = sameFile(existing, file.input.facts) ? OutputClash::ReplacesInput
                                                             : outputs.checkNamed(existing);
    if (clash != OutputClash::None) {
      file.waitLine->finish(false);
      return outputRefusal(console, clash, file.outName);
    }
    file.output = platform.createOutput(file.outName, newOutputMode(file.input.facts));
  }
  if (!file.output.file) {
    file.waitLine->finish(false);
    return fileFailure(console, file.outputError(file.output.error));
  }
  if (file.standardStreams) outputs.wroteStandardOutput();
  if (file.flags.utf8 && readsBinary(file.mode))
    file.output.file =
        std::make_unique<Utf8EncodingOutput>(std::move(file.output.file), *file.flags.utf8);
  return std::nullopt;
}

// Converts the input into the output, the progress shown in bytes of the file.
ConversionOutcome convert(FileConversion& file) {
  if (Utf8DecodingInput* decoder = file.decoder)
    file.waitLine->follow(*file.input.reader,
                          [decoder](std::uint64_t) { return decoder->bytesDecoded(); });
  else
    file.waitLine->follow(*file.input.reader);
  return convertStreamed(*file.input.reader, *file.output.file, file.latch, file.outName,
                         readsBinary(file.mode), tableKind(file.mode),
                         file.decoder != nullptr ? &file.decodingFault : nullptr);
}

// Commits a converted output, or leaves an older file as it was, and tells the outcome.
int finish(FileConversion& file, const ConversionOutcome& outcome, Platform& platform,
           ConsoleRows& console, RunOutputs& outputs) {
  if (!file.latch.isSet() && outcome.converted()) {
    if (int error = file.output.file->commit(); error != 0) {
      file.latch.set(file.outputError(error));
    } else if (!file.standardStreams) {
      outputs.wrote(platform.lookUp(file.outName));
    }
  }
  file.waitLine->finish(!file.latch.isSet() && outcome.converted());
  // An output that was not committed is removed here, leaving an older file as it was.
  file.output.file.reset();
  if (file.latch.isSet()) return fileFailure(console, *file.latch.error());
  if (!outcome.converted())
    return refusal(console, outcome.refused, outcome.encodingFault, file.flags.utf8);
  if (!file.flags.quiet) console.line(Row::DoneNote);
  console.warnings(outcome.warnings);
  return ExitConverted;
}

// Converts one file; never pauses.
int convertFileOrThrow(const std::string& name, ConversionMode mode, const RunFlags& flags,
                       Platform& platform, ConsoleRows& console, RunOutputs& outputs) {
  FileConversion file(name, mode, flags);
  if (std::optional<int> ending = openInput(file, platform, console, outputs)) return *ending;
  file.waitLine.emplace(platform, console, file.standardStreams ? 0 : file.input.facts.size,
                        flags.quiet);
  if (std::optional<int> ending = openOutput(file, platform, console, outputs)) return *ending;
  const ConversionOutcome outcome = convert(file);
  return finish(file, outcome, platform, console, outputs);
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
