// The top-level control flow of a run and the conversion of one file.
#include "driver/table_converter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>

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
#include "platform/memory_reserve.h"

namespace tc {
namespace {

void showBanner(ConsoleRows& console) {
  console.lineEnd();
  console.line(Row::Title);
  console.line(Row::Notice);
  console.lineEnd();
}

// The directions, the flags and the notes on names, one row a line.
std::string optionRows(const MessageCatalog& catalog) {
  std::string text;
  auto line = [&](Row row) {
    text += catalog[row];
    text += LineEnd;
  };
  for (Row row : {Row::OptionPt, Row::OptionDt, Row::OptionTp, Row::OptionTd, Row::OptionHelp,
                  Row::OptionHelpOutput, Row::OptionVersion})
    line(row);
  for (const FlagForm& flag : flagForms()) line(flag.helpRow);
  for (Row row : {Row::OptionEndOfFlags, Row::NamesNote, Row::StandardStreamNote}) line(row);
  return text;
}

// The DOS help of "/?", with the banner before it unless left out.
std::string consoleHelpText(const MessageCatalog& catalog, bool banner) {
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
  for (Row row : {Row::Usage, Row::Example, Row::OptionsHeading}) line(row);
  text += optionRows(catalog);
  text += LineEnd;
  return text;
}

// The help of "-h": how the program is called, then the options and the flags.
std::string helpText(const MessageCatalog& catalog, std::string_view program) {
  std::string text = fillPlaceholder(catalog[Detail::HelpUsage], "program", program);
  text += LineEnd;
  text += catalog[Detail::HelpSummary];
  text += LineEnd;
  text += LineEnd;
  text += optionRows(catalog);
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

// An output that is never named: a check converts into it and keeps nothing.
class DiscardedOutput : public OutputFile {
 public:
  int write(const std::uint8_t*, std::size_t) override { return 0; }
  int commit() override { return 0; }
};

// One file's run: its name, what the command line asks, and where it reports.
struct FileRun {
  const std::string& name;
  ConversionMode mode;
  const RunFlags& flags;
  Platform& platform;
  ConsoleRows& console;
  RunOutputs& outputs;

  bool standardStreams() const { return name == StandardStreamName; }
  // The text side is UTF-8 over this code page: the input of /td and /tp, the output of
  // /dt and /pt.
  std::optional<CodePage> textInUtf8() const {
    return readsBinary(mode) ? std::nullopt : flags.utf8;
  }
};

// A refusal of the content: the decoder's fault, else the conversion's; with --strict, the
// warnings of a conversion that went through.
int refusal(const FileRun& run, const ConversionResult& refused,
            const std::optional<EncodingError>& fault, const ContentWarnings& warnings) {
  run.console.errorRow(Row::InvalidInput);
  if (fault)
    run.console.encodingDetail(*fault, *run.flags.utf8);
  else if (refused)
    run.console.contentDetail(*refused, run.textInUtf8());
  else
    run.console.warnings(warnings, run.textInUtf8(), true);
  run.console.lineEnd();
  return ExitInvalidInput;
}

int notFound(const FileRun& run) {
  run.console.errorRow(Row::NotFound);
  if (!run.name.empty())
    run.console.fileLine(Detail::NoSuchFile);
  else
    run.console.fileLine(run.platform.standardInputIsTerminal() ? Detail::NoInputName
                                                                : Detail::StandardInputHint);
  run.console.lineEnd();
  return ExitInvalidInput;
}

// The ending of an input that was not accepted.
int inputEnding(const FileRun& run, const CheckedInput& input,
                const std::optional<EncodingError>& fault, FileErrorLatch& latch) {
  switch (input.verdict) {
    case InputVerdict::NotFound:
      return notFound(run);
    case InputVerdict::FileFailure:
      return fileFailure(run.console, *latch.error());
    case InputVerdict::Invalid:
    case InputVerdict::Accepted:
      break;
  }
  // A pipe that ended at a fault of its text before it gave the minimum.
  if (fault) return refusal(run, std::nullopt, fault, {});
  run.console.errorRow(Row::InvalidInput);
  run.console.invalidInputDetail(input.invalid);
  run.console.lineEnd();
  return ExitInvalidInput;
}

// Refusals of the output before anything is converted: a named output that would replace
// the input, or one this run has written; a table for a terminal.
std::optional<int> refuseOutput(const FileRun& run, const FileFacts& input, std::string& outName) {
  if (run.flags.check) return std::nullopt;
  if (run.standardStreams()) {
    if (!readsBinary(run.mode) && run.platform.standardOutputIsTerminal()) {
      run.console.errorRow(Row::FileError);
      run.console.fileLine(Detail::OutputTerminal);
      run.console.lineEnd();
      return ExitFileFailure;
    }
    return std::nullopt;
  }
  outName = run.flags.csv && readsBinary(run.mode) ? outputName(run.name, "csv")
                                                   : outputName(run.name, run.mode);
  FileFacts existing = run.platform.lookUp(outName);
  OutputClash clash =
      sameFile(existing, input) ? OutputClash::ReplacesInput : run.outputs.checkNamed(existing);
  if (clash == OutputClash::None) return std::nullopt;
  return outputRefusal(run.console, clash, outName);
}

Opened<OutputFile> openOutput(const FileRun& run, const FileFacts& input,
                              const std::string& outName) {
  if (run.flags.check) return Opened<OutputFile>{std::make_unique<DiscardedOutput>(), 0};
  Opened<OutputFile> output = run.standardStreams()
                                  ? run.platform.openStandardOutput()
                                  : run.platform.createOutput(outName, newOutputMode(input));
  if (output.file && run.standardStreams()) run.outputs.wroteStandardOutput();
  if (output.file && run.flags.utf8 && readsBinary(run.mode)) {
    static constexpr std::uint8_t ByteOrderMark[] = {0xEF, 0xBB, 0xBF};
    if (run.flags.bom) {
      if (int error = output.file->write(ByteOrderMark, sizeof ByteOrderMark); error != 0)
        return Opened<OutputFile>{nullptr, error};
    }
    output.file = std::make_unique<Utf8EncodingOutput>(std::move(output.file), *run.flags.utf8);
  }
  return output;
}

// Converts one file; never pauses. With --utf8 the text is UTF-8 over that code page: a text
// input is decoded on its way in, a text output encoded on its way out.
int convertFileOrThrow(const FileRun& run) {
  if (run.standardStreams() && !run.flags.check) {
    // Before a byte is read, so that a refused run leaves standard input as it was.
    if (OutputClash clash = run.outputs.checkStandardStreams(); clash != OutputClash::None)
      return outputRefusal(run.console, clash, {});
  }
  FileErrorLatch latch;
  std::optional<EncodingError> fault;
  Utf8DecodingInput* decoder = nullptr;
  InputLayer decoding;
  if (std::optional<CodePage> page = run.textInUtf8()) {
    decoding = [&, page](std::unique_ptr<InputFile> file) -> std::unique_ptr<InputFile> {
      auto decoded = std::make_unique<Utf8DecodingInput>(std::move(file), *page, fault);
      decoder = decoded.get();
      return decoded;
    };
  }
  std::optional<TableColumns> like;
  if (run.flags.like) {
    LikeTable table = readLikeTable(run.platform, *run.flags.like, run.flags.utf8);
    if (table.verdict != InputVerdict::Accepted)
      return likeTableFailure(run.console, table, run.name, *run.flags.like);
    like = std::move(table.columns);
  }
  CsvConversion csv(run.platform, run.name, run.mode, run.flags);
  if (run.flags.csv) decoding = csv.layer(decoding);
  CheckedInput input = checkInput(run.platform, run.name, run.mode, latch, decoding);
  if (input.verdict != InputVerdict::Accepted) return inputEnding(run, input, fault, latch);

  WaitLine waitLine(run.platform, run.console, run.standardStreams() ? 0 : input.facts.size,
                    run.flags.quiet);
  std::string outName;
  if (std::optional<int> refused = refuseOutput(run, input.facts, outName)) {
    waitLine.finish(false);
    return *refused;
  }
  auto outputError = [&](int code) {
    return FileError{outName, code,
                     run.standardStreams() ? FileRole::StandardOutput : FileRole::Named};
  };
  Opened<OutputFile> output = openOutput(run, input.facts, outName);
  if (!output.file) {
    waitLine.finish(false);
    return fileFailure(run.console, outputError(output.error));
  }

  if (decoder != nullptr)
    waitLine.follow(*input.reader, [decoder](std::uint64_t) { return decoder->bytesDecoded(); });
  else
    waitLine.follow(*input.reader);
  ContentWarnings warnings;
  ConversionResult refused =
      run.flags.csv ? csv.convert(*input.reader, *output.file, latch, outName,
                                  like ? &*like : nullptr, &warnings)
                    : convertStreamed(*input.reader, *output.file, latch, outName,
                                      readsBinary(run.mode), tableKind(run.mode), &warnings);
  // The decoded text ends at the decoder's fault: what the conversion refused before that
  // point comes first, unless the refusal is that the text ended, which is the fault's doing.
  if (fault && refused && refused->problem != ContentProblem::HeaderUnterminated &&
      refused->problem != ContentProblem::NoHeaderRow &&
      refused->problem != ContentProblem::UnclosedQuote && refused->byteOffset < fault->offset)
    fault.reset();
  const bool strictRefusal = run.flags.strict && !warnings.empty();
  const bool converted = !latch.isSet() && !refused && !fault && !strictRefusal;
  if (converted) {
    if (int error = output.file->commit(); error != 0) {
      latch.set(outputError(error));
    } else if (!run.standardStreams() && !run.flags.check) {
      run.outputs.wrote(run.platform.lookUp(outName));
    }
  }
  waitLine.finish(converted && !latch.isSet());
  // An output that was not committed is removed here, leaving an older file as it was.
  output.file.reset();
  if (latch.isSet()) return fileFailure(run.console, *latch.error());
  if (!converted) return refusal(run, refused, fault, warnings);
  if (!run.flags.quiet) run.console.line(Row::DoneNote);
  run.console.warnings(warnings, run.textInUtf8());
  return ExitConverted;
}

// A buffer that cannot be allocated fails this file alone, as a file error; the output's
// temporary file is gone by the time the exception arrives here.
int convertFile(const FileRun& run) {
  try {
    return convertFileOrThrow(run);
  } catch (const std::bad_alloc&) {
    // The reserve that made the report possible, taken again for the next file.
    holdMemoryReserve();
    return fileFailure(
        run.console, FileError{run.standardStreams() ? std::string() : run.name, ENOMEM,
                               run.standardStreams() ? FileRole::StandardInput : FileRole::Named});
  }
}

int convertAll(const CommandLine& command, const std::vector<std::string>& names,
               Platform& platform, ConsoleRows& console) {
  int status = ExitConverted;
  RunOutputs outputs(platform, names);
  if (command.flags.sync) platform.syncOutputs();
  for (const std::string& name : names) {
    console.startFile(name, names.size() > 1);
    status = std::max(status, convertFile(FileRun{name, command.mode, command.flags, platform,
                                                  console, outputs}));
    console.endFile();
  }
  return status;
}

}  // namespace

int noMemoryToRun(Platform& platform, const MessageCatalog& catalog) {
  // Pieces on the stack, written without a heap, which has nothing left to give.
  const ConsolePiece pieces[] = {
      {platform.consoleIsTerminal() ? std::string_view(&Bell, 1) : "", TextKind::Catalog},
      {catalog[Row::FileError], TextKind::Catalog},
      {LineEnd, TextKind::Catalog},
      {std::strerror(ENOMEM), TextKind::Native},
      {LineEnd, TextKind::Catalog},
      {LineEnd, TextKind::Catalog},
  };
  platform.writeConsole(pieces);
  return ExitFileFailure;
}

std::string_view programVersion() {
  return TC_VERSION;
}

int runTableConverter(const std::vector<std::string>& arguments, Platform& platform,
                      const MessageCatalog& catalog, std::string_view programName) {
  const CommandLine command = parseCommandLine(arguments);
  const bool quiet = command.flags.quiet;
  ConsoleRows console(platform, catalog);
  switch (command.action) {
    case Action::Version:
      return toStandardOutput(platform, console,
                              versionLine(catalog, programVersion()) + std::string(LineEnd));
    case Action::HelpOnOutput:
      return toStandardOutput(
          platform, console,
          helpText(catalog, programName.empty() ? catalog[Detail::ProgramName] : programName));
    case Action::HelpOnConsole:
      console.catalogText(consoleHelpText(catalog, !quiet));
      return ExitConverted;
    case Action::InvalidOption:
    case Action::Convert:
      break;
  }
  if (!quiet) showBanner(console);
  console.flush();
  // No name at all is a name that names nothing.
  std::vector<std::string> names = command.names;
  if (names.empty()) names.emplace_back();
  int status = command.action == Action::InvalidOption
                   ? invalidOption(console, command.invalidArgument)
                   : convertAll(command, names, platform, console);
  console.flush();
  // The pause lets the messages be read on a console window that closes with the program.
  // Anywhere else it would only hold up the shell or the script: a run whose messages or
  // input are not a terminal, a quiet one, and one in a pipeline through "-".
  const bool pipeline = command.action == Action::Convert &&
                        std::find(names.begin(), names.end(), StandardStreamName) != names.end();
  if (platform.consoleIsTerminal() && platform.standardInputIsTerminal() && !quiet &&
      !command.flags.noWait && !pipeline)
    platform.pause(EndingPause);
  return status;
}

}  // namespace tc
