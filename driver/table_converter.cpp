// The top-level control flow of a run and the conversion of one file.
#include "driver/table_converter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>

#include "convert/streamed_conversion.h"
#include "convert/utf8_sniff.h"
#include "convert/utf8_text.h"
#include "driver/console_rows.h"
#include "driver/console_text.h"
#include "driver/csv_files.h"
#include "driver/dropped_file.h"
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

// A row naming the program as it was called: the name is the user's text, not the catalog's.
void appendNamingProgram(DetailText& text, std::string_view pattern, std::string_view program) {
  constexpr std::string_view Placeholder = "{program}";
  for (std::size_t at = pattern.find(Placeholder); at != std::string_view::npos;
       at = pattern.find(Placeholder)) {
    text.catalog(pattern.substr(0, at));
    text.native(escapeControls(program));
    pattern.remove_prefix(at + Placeholder.size());
  }
  text.catalog(pattern);
  text.catalog(LineEnd);
}

// The directions, the flags, the notes on names and the code pages, one row a line; last
// the pointer to the manual.
void appendOptionRows(DetailText& text, const MessageCatalog& catalog) {
  auto line = [&](Row row) {
    text.catalog(catalog[row]);
    text.catalog(LineEnd);
  };
  for (Row row : {Row::OptionPt, Row::OptionDt, Row::OptionTp, Row::OptionTd, Row::OptionHelp,
                  Row::OptionHelpOutput, Row::OptionVersion})
    line(row);
  for (const FlagForm& flag : flagForms()) line(flag.helpRow);
  for (Row row :
       {Row::OptionEndOfFlags, Row::NamesNote, Row::StandardStreamNote, Row::DroppedFileNote})
    line(row);
  text.catalog(LineEnd);
  line(Row::CodePagesHeading);
  text.append(codePageLines(catalog));
  line(Row::CodePageExamples);
  text.catalog(LineEnd);
  text.catalog(catalog[Detail::SeeManual]);
  text.catalog(LineEnd);
}

// The DOS help of "/?", with the banner before it unless left out.
DetailText consoleHelpText(const MessageCatalog& catalog, std::string_view program, bool banner) {
  DetailText text;
  auto line = [&](Row row) {
    text.catalog(catalog[row]);
    text.catalog(LineEnd);
  };
  if (banner) {
    text.catalog(LineEnd);
    line(Row::Title);
    line(Row::Notice);
    text.catalog(LineEnd);
  }
  appendNamingProgram(text, catalog[Row::Usage], program);
  appendNamingProgram(text, catalog[Row::Example], program);
  line(Row::OptionsHeading);
  appendOptionRows(text, catalog);
  text.catalog(LineEnd);
  return text;
}

// The help of "-h": how the program is called, then the options and the flags.
DetailText helpText(const MessageCatalog& catalog, std::string_view program) {
  DetailText text;
  appendNamingProgram(text, catalog[Detail::HelpUsage], program);
  text.catalog(catalog[Detail::HelpSummary]);
  text.catalog(LineEnd);
  text.catalog(LineEnd);
  appendOptionRows(text, catalog);
  return text;
}

// A pipe whose reader has gone, as `| head` leaves it: nobody is left to want the rest.
bool outputClosed(const FileError& error) {
  return error.role == FileRole::StandardOutput && error.code == EPIPE;
}

int fileFailure(ConsoleRows& console, const FileError& error) {
  if (outputClosed(error)) return ExitOutputClosed;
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

// The help, the version or the code pages on standard output; a failed write is told on the
// console.
int toStandardOutput(Platform& platform, ConsoleRows& console, const DetailText& text) {
  std::vector<ConsolePiece> pieces;
  for (const DetailText::Piece& piece : text.pieces()) pieces.push_back({piece.text, piece.kind});
  if (int error = platform.writeStandardOutput(pieces); error != 0)
    return fileFailure(console, FileError{"", error, FileRole::StandardOutput});
  return ExitConverted;
}

int invalidOption(ConsoleRows& console, const CommandLine& command) {
  console.errorRow(Row::InvalidOption);
  console.invalidOptionDetail(command.invalidArgument, command.invalidReason);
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

// The name of the output beside a named input.
std::string namedOutput(const FileRun& run) {
  const NameStyle style = run.platform.nameStyle();
  return run.flags.csv && readsBinary(run.mode) ? outputName(run.name, "csv", style)
                                                : outputName(run.name, run.mode, style);
}

// A refusal of the content: the decoder's or encoder's fault, else the conversion's; with
// --strict, the warnings of a conversion that went through.
int refusal(const FileRun& run, const ConversionOutcome& outcome) {
  run.console.errorRow(Row::InvalidInput);
  if (outcome.encodingFault)
    run.console.encodingDetail(*outcome.encodingFault, *run.flags.utf8,
                               run.standardStreams() ? StandardStreamName : namedOutput(run));
  else if (outcome.refused)
    run.console.contentDetail(*outcome.refused, run.textInUtf8());
  else
    run.console.warnings(outcome.warnings, run.textInUtf8(), true);
  run.console.lineEnd();
  return ExitInvalidInput;
}

int notFound(const FileRun& run) {
  run.console.errorRow(Row::NotFound);
  // "--utf8 866" takes 866 as a file, as an optional value must; the user meant the page.
  if (!run.name.empty())
    run.console.fileLine(run.flags.utf8PageImplied && codePageNamed(run.name)
                             ? Detail::CodePageAsName
                             : Detail::NoSuchFile);
  else
    run.console.fileLine(run.platform.standardInputIsTerminal() ? Detail::NoInputName
                                                                : Detail::StandardInputHint);
  run.console.lineEnd();
  return ExitInvalidInput;
}

// One file's conversion as it goes: what each step opens, for the steps after it.
struct FileConversion {
  FileErrorLatch latch;
  // With --utf8, a text input's decoder and the fault that ends its text; a text output's
  // encoder.
  Utf8DecodingInput* decoder = nullptr;
  std::optional<EncodingError> decodingFault;
  Utf8EncodingOutput* encoder = nullptr;
  // With --csv, the columns of --like and the second reading of the input.
  std::optional<TableColumns> like;
  std::optional<CsvConversion> csv;
  CheckedInput input;
  std::optional<WaitLine> waitLine;
  std::string outName;  // empty for standard output
  Opened<OutputFile> output;
  // The platform's output itself, under any layer in front of it.
  OutputFile* platformOutput = nullptr;
};

FileError outputError(const FileRun& run, const FileConversion& file, int code) {
  return FileError{file.outName, code,
                   run.standardStreams() ? FileRole::StandardOutput : FileRole::Named};
}

// Opens and checks the input, a text decoded on its way in with --utf8; the ending status
// when there is nothing to convert.
std::optional<int> openInput(const FileRun& run, FileConversion& file) {
  if (run.standardStreams() && !run.flags.check) {
    // Before a byte is read, so that a refused run leaves standard input as it was.
    if (OutputClash clash = run.outputs.checkStandardStreams(); clash != OutputClash::None)
      return outputRefusal(run.console, clash, {});
  }
  InputLayer decoding;
  if (std::optional<CodePage> page = run.textInUtf8()) {
    decoding = [&file, page](std::unique_ptr<InputFile> opened) -> std::unique_ptr<InputFile> {
      auto decoded =
          std::make_unique<Utf8DecodingInput>(std::move(opened), *page, file.decodingFault);
      file.decoder = decoded.get();
      return decoded;
    };
  }
  if (run.flags.like) {
    LikeTable table = readLikeTable(run.platform, *run.flags.like, run.flags.utf8);
    if (table.verdict != InputVerdict::Accepted)
      return likeTableFailure(run.console, table, run.name, *run.flags.like);
    file.like = std::move(table.columns);
  }
  if (run.flags.csv) {
    file.csv.emplace(run.platform, run.name, run.mode, run.flags);
    decoding = file.csv->layer(decoding);
  }
  file.input = checkInput(run.platform, run.name, run.mode, file.latch, decoding);
  switch (file.input.verdict) {
    case InputVerdict::Accepted:
      return std::nullopt;
    case InputVerdict::NotFound:
      return notFound(run);
    case InputVerdict::FileFailure:
      return fileFailure(run.console, *file.latch.error());
    case InputVerdict::Invalid:
      break;
  }
  // A text whose decoder met a fault while the check looked at its start.
  if (file.decodingFault) {
    ConversionOutcome outcome;
    outcome.encodingFault = file.decodingFault;
    return refusal(run, outcome);
  }
  run.console.errorRow(Row::InvalidInput);
  run.console.invalidInputDetail(file.input.invalid);
  run.console.lineEnd();
  return ExitInvalidInput;
}

// Refusals of the output before anything is converted: a named output that would replace
// the input, or one this run has written; a table for a terminal.
std::optional<int> refuseOutput(const FileRun& run, FileConversion& file) {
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
  file.outName = namedOutput(run);
  FileFacts existing = run.platform.lookUp(file.outName);
  OutputClash clash = sameFile(existing, file.input.facts) ? OutputClash::ReplacesInput
                                                           : run.outputs.checkNamed(existing);
  if (clash == OutputClash::None) return std::nullopt;
  return outputRefusal(run.console, clash, file.outName);
}

// Opens the output beside the input, or standard output, or none for a check; a text
// encoded on its way out with --utf8. The ending status when it may not or cannot be written.
std::optional<int> openOutput(const FileRun& run, FileConversion& file) {
  if (std::optional<int> refused = refuseOutput(run, file)) return refused;
  if (run.flags.check) {
    file.output.file = std::make_unique<DiscardedOutput>();
  } else if (run.standardStreams()) {
    file.output = run.platform.openStandardOutput();
    if (file.output.file) run.outputs.wroteStandardOutput();
  } else {
    // The output takes its input's time, so that an output edited since shows it.
    file.output = run.platform.createOutput(
        file.outName, OutputRules{.newFileMode = newOutputMode(file.input.facts),
                                  .modified = file.input.facts.modified});
  }
  if (!file.output.file) return fileFailure(run.console, outputError(run, file, file.output.error));
  file.platformOutput = file.output.file.get();
  if (run.flags.utf8 && readsBinary(run.mode)) {
    if (run.flags.bom) {
      if (int error = file.output.file->write(Utf8ByteOrderMark, sizeof Utf8ByteOrderMark);
          error != 0)
        return fileFailure(run.console, outputError(run, file, error));
    }
    auto encoded =
        std::make_unique<Utf8EncodingOutput>(std::move(file.output.file), *run.flags.utf8);
    file.encoder = encoded.get();
    file.output.file = std::move(encoded);
  }
  return std::nullopt;
}

ConversionOutcome convert(const FileRun& run, FileConversion& file) {
  if (file.decoder != nullptr) {
    Utf8DecodingInput* decoder = file.decoder;
    file.waitLine->follow(*file.input.reader,
                          [decoder](std::uint64_t) { return decoder->bytesDecoded(); });
  } else {
    file.waitLine->follow(*file.input.reader);
  }
  const std::optional<EncodingError>* decodingFault =
      file.decoder != nullptr ? &file.decodingFault : nullptr;
  ConversionOutcome outcome;
  if (run.flags.csv) {
    outcome.refused =
        file.csv->convert(*file.input.reader, *file.output.file, file.latch, file.outName,
                          file.like ? &*file.like : nullptr, &outcome.warnings);
    settleDecodingFault(outcome, decodingFault);
  } else {
    outcome = convertStreamed(*file.input.reader, *file.output.file, file.latch, file.outName,
                              readsBinary(run.mode), tableKind(run.mode), decodingFault);
  }
  // A table byte the code page has no character for stops the writes: not a file error.
  if (file.encoder != nullptr && file.encoder->fault() && !outcome.refused)
    outcome.encodingFault = file.encoder->fault();
  // Decoded from UTF-8, the text is in the code page: any likeness to UTF-8 is by chance.
  if (file.decoder != nullptr) outcome.warnings.drop(ContentNotice::LooksLikeUtf8);
  return outcome;
}

// Names the output of a conversion that went through and tells the outcome.
int finish(const FileRun& run, FileConversion& file, const ConversionOutcome& outcome) {
  const bool unencodable = file.encoder != nullptr && file.encoder->fault();
  const bool strictRefusal = run.flags.strict && !outcome.warnings.empty();
  const bool converted = !file.latch.isSet() && outcome.converted() && !strictRefusal;
  if (converted) {
    if (int error = file.output.file->commit(); error != 0) {
      FileError failed = outputError(run, file, error);
      // At the commit a file that holds the name was not there when the output was made.
      if (error == EEXIST && !run.standardStreams()) failed.fault = FileFault::CameByName;
      file.latch.set(failed);
    } else if (!run.standardStreams() && !run.flags.check) {
      run.outputs.wrote(run.platform.lookUp(file.outName));
      if (int unsynced = file.platformOutput->directorySyncError(); unsynced != 0) {
        FileError failed = outputError(run, file, unsynced);
        failed.fault = FileFault::DirectoryNotSynced;
        file.latch.set(failed);
      }
    }
  }
  file.waitLine->finish(converted && !file.latch.isSet());
  // An output that was not committed is removed here, leaving an older file as it was.
  file.output.file.reset();
  if (file.latch.isSet() && !unencodable) return fileFailure(run.console, *file.latch.error());
  if (!converted) return refusal(run, outcome);
  if (!run.flags.quiet) run.console.line(Row::DoneNote);
  run.console.warnings(outcome.warnings, run.textInUtf8());
  return ExitConverted;
}

// Converts one file; never pauses. With --utf8 the text is UTF-8 over that code page: a text
// input is decoded on its way in, a text output encoded on its way out.
int convertFileOrThrow(const FileRun& run) {
  FileConversion file;
  if (std::optional<int> ended = openInput(run, file)) return *ended;
  file.waitLine.emplace(run.platform, run.console,
                        run.standardStreams() ? 0 : file.input.facts.size, run.flags.quiet);
  if (std::optional<int> ended = openOutput(run, file)) {
    file.waitLine->finish(false);
    return *ended;
  }
  const ConversionOutcome outcome = convert(run, file);
  return finish(run, file, outcome);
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
    const int fileStatus =
        convertFile(FileRun{name, command.mode, command.flags, platform, console, outputs});
    status = std::max(status, fileStatus);
    console.endFile();
    if (fileStatus == ExitOutputClosed) break;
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
  const CommandLine command =
      withDirectionOfDroppedFile(parseCommandLine(arguments), arguments, platform);
  const bool quiet = command.flags.quiet;
  const std::string_view program = programName.empty() ? catalog[Detail::ProgramName] : programName;
  ConsoleRows console(platform, catalog);
  switch (command.action) {
    case Action::Version: {
      DetailText version;
      version.catalog(versionLine(catalog, programVersion()) + std::string(LineEnd));
      return toStandardOutput(platform, console, version);
    }
    case Action::HelpOnOutput:
      return toStandardOutput(platform, console, helpText(catalog, program));
    case Action::CodePageList:
      return toStandardOutput(platform, console, codePageLines(catalog));
    case Action::HelpOnConsole: {
      console.text(consoleHelpText(catalog, program, !quiet));
      return ExitConverted;
    }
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
                   ? invalidOption(console, command)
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
