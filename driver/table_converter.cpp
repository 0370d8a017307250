// The top-level control flow of a run and the conversion of one file.
#include "driver/table_converter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <new>
#include <optional>

#include "convert/streamed_conversion.h"
#include "convert/utf8_sniff.h"
#include "convert/utf8_text.h"
#include "driver/console_rows.h"
#include "driver/console_text.h"
#include "driver/csv_files.h"
#include "driver/dropped_file.h"
#include "driver/file_outcome.h"
#include "driver/held_outputs.h"
#include "driver/input_check.h"
#include "driver/newer_output.h"
#include "driver/options.h"
#include "driver/output_name.h"
#include "driver/run_outputs.h"
#include "driver/table_listing.h"
#include "driver/utf8_codec.h"
#include "driver/wait_line.h"
#include "formats/table_format.h"
#include "platform/memory_files.h"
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
  appendWithUserText(text, pattern, "{program}", program);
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

// The help, the version or the code pages on standard output; a failed write is told on the
// console.
int toStandardOutput(Platform& platform, ConsoleRows& console, const DetailText& text) {
  std::vector<ConsolePiece> pieces;
  for (const DetailText::Piece& piece : text.pieces()) pieces.push_back({piece.text, piece.kind});
  if (int error = platform.writeStandardOutput(pieces); error != 0)
    return tellFileFailure(console, FileError{"", error, FileRole::StandardOutput});
  return ExitConverted;
}

int invalidOption(ConsoleRows& console, const CommandLine& command) {
  console.errorRow(Row::InvalidOption);
  console.invalidOptionDetail(command.invalidArgument, command.invalidReason);
  console.lineEnd();
  return ExitInvalidOption;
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

// One file's conversion as it goes: what each step opens, for the steps after it.
struct FileConversion {
  FileErrorLatch latch;
  // With --utf8, a text input's decoders or a text output's encoder, and their fault.
  Utf8Codec utf8;
  // With --csv, the columns of --like and the second reading of the input.
  std::optional<TableColumns> like;
  std::optional<CsvConversion> csv;
  CheckedInput input;
  std::optional<WaitLine> waitLine;
  std::string outName;  // empty for standard output
  Opened<OutputFile> output;
  // The platform's output itself, under any layer in front of it.
  OutputFile* platformOutput = nullptr;
  // What had the output's name when it was looked at, and, when that may hold newer work
  // than the input, the comparison of it with what is written.
  FileFacts olderOutput;
  ComparingOutput* comparing = nullptr;
  // What the conversion found, as it goes: the output takes nothing more once it refuses.
  ConversionOutcome outcome;

  bool refusedSoFar(const FileRun& run) const {
    return utf8.fault() || !outcome.converted() || warningsRefuse(run, outcome.warnings);
  }
};

FileError outputError(const FileRun& run, const FileConversion& file, int code) {
  return FileError{file.outName, code,
                   run.toStandardOutput() ? FileRole::StandardOutput : FileRole::Named};
}

// Opens and checks the input, a text decoded on its way in with --utf8; how the file ends
// when there is nothing to convert.
std::optional<FileOutcome> openInput(const FileRun& run, FileConversion& file) {
  if (run.toStandardOutput()) {
    // Before a byte is read, so that a refused run leaves standard input as it was; a check
    // refuses what the real run would.
    if (OutputClash clash = run.outputs.checkStandardStreams(); clash != OutputClash::None)
      return outcome::OutputRefused{clash, {}};
  }
  InputLayer decoding;
  if (std::optional<CodePage> page = run.textInUtf8()) decoding = file.utf8.decoding(*page);
  if (run.flags.like) {
    LikeTable table = readLikeTable(run.platform, *run.flags.like, run.flags.utf8);
    if (table.verdict != InputVerdict::Accepted) return outcome::LikeTableRefused{std::move(table)};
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
      return outcome::NotFound{};
    case InputVerdict::FileFailure:
      return outcome::FileFailed{*file.latch.error()};
    case InputVerdict::Invalid:
      break;
  }
  // A text whose decoder met a fault while the check looked at its start.
  if (std::optional<EncodingError> fault = file.utf8.fault()) {
    ConversionOutcome refused;
    refused.encodingFault = fault;
    return outcome::ContentRefused{std::move(refused)};
  }
  return outcome::InputRefused{file.input.invalid};
}

// Refusals of the output before anything is converted: a named output that would replace
// the input, or one this run has written; a table for a terminal.
std::optional<FileOutcome> refuseOutput(const FileRun& run, FileConversion& file) {
  if (run.toStandardOutput()) {
    if (!readsBinary(run.mode) && run.platform.standardOutputIsTerminal())
      return outcome::OutputTerminal{};
    return std::nullopt;
  }
  file.outName = namedOutput(run);
  const FileFacts existing = run.platform.lookUp(file.outName);
  file.olderOutput = existing;
  OutputClash clash = sameFile(existing, file.input.facts)
                          ? OutputClash::ReplacesInput
                          : run.outputs.checkNamed(existing, file.outName);
  if (clash == OutputClash::None) return std::nullopt;
  return outcome::OutputRefused{clash, file.outName};
}

// Opens the output beside the input, or standard output, or none for a check; a text
// encoded on its way out with --utf8. How the file ends when it may not or cannot be written.
std::optional<FileOutcome> openOutput(const FileRun& run, FileConversion& file) {
  if (std::optional<FileOutcome> refused = refuseOutput(run, file)) return refused;
  if (run.toStandardOutput()) {
    if (run.flags.check) {
      file.output.file = std::make_unique<DiscardedOutput>();
    } else {
      file.output = run.platform.openStandardOutput();
      if (file.output.file) run.outputs.wroteStandardOutput();
    }
  } else {
    // The output takes its input's time, so that an output edited since shows it. A check
    // looks at the output as the real run does, and makes nothing.
    file.output = run.platform.createOutput(
        file.outName, OutputRules{.newFileMode = newOutputMode(file.input.facts),
                                  .modified = file.input.facts.modified,
                                  .checkOnly = run.flags.check});
  }
  if (!file.output.file) return outcome::FileFailed{outputError(run, file, file.output.error)};
  file.platformOutput = file.output.file.get();
  if (!run.toStandardOutput() && !run.flags.force &&
      mayHoldNewerWork(file.olderOutput, file.input.facts)) {
    // An older output that cannot be read cannot be shown to hold the same bytes.
    Opened<InputFile> older = run.platform.openInputNow(file.outName);
    if (older.file && !sameFile(older.file->facts(), file.olderOutput)) older.file.reset();
    if (!older.file) older.file = std::make_unique<MemoryInputFile>(std::string(), 0, 0);
    auto comparing =
        std::make_unique<ComparingOutput>(std::move(file.output.file), std::move(older.file));
    file.comparing = comparing.get();
    file.output.file = std::move(comparing);
  }
  // JSON is written in UTF-8 by its own conversion.
  if (run.flags.utf8 && readsBinary(run.mode) && !run.flags.json) {
    if (run.flags.bom)
      file.output.file =
          std::make_unique<MarkedOutput>(std::move(file.output.file), Utf8ByteOrderMark);
    file.utf8.encode(file.output.file, *run.flags.utf8);
  }
  file.output.file = std::make_unique<RefusableOutput>(
      std::move(file.output.file), [&run, &file] { return file.refusedSoFar(run); });
  return std::nullopt;
}

void convert(const FileRun& run, FileConversion& file) {
  // The line follows every pass, through the decoder of each when the text is decoded.
  std::function<std::uint64_t(std::uint64_t)> inputOffset;
  if (file.utf8.decodes())
    inputOffset = [&file](std::uint64_t) { return file.utf8.bytesDecoded(); };
  file.waitLine->follow(*file.input.reader, inputOffset, file.csv ? file.csv->passes() : 1);
  if (file.csv)
    file.csv->followPasses([&file](ByteReader& reader) { file.waitLine->followNextPass(reader); });
  const std::optional<EncodingError>* decodingFault = file.utf8.decodingFault();
  ConversionOutcome& outcome = file.outcome;
  if (run.flags.csv) {
    // A check needs the bytes only to compare them with an older output; without a file that
    // can be read again it cannot have them, and the older output counts as differing.
    const bool measureOnly =
        run.flags.check && (file.comparing == nullptr || !file.input.facts.isRegular);
    file.csv->convert(*file.input.reader, *file.output.file, file.latch, file.outName,
                      file.like ? &*file.like : nullptr, outcome, file.input.facts, measureOnly);
    settleDecodingFault(outcome, decodingFault);
  } else if (run.flags.json) {
    convertStreamedToJson(*file.input.reader, *file.output.file, file.latch, file.outName,
                          tableKind(run.mode), run.flags.utf8.value_or(CodePage::Cp866), outcome);
  } else {
    convertStreamed(*file.input.reader, *file.output.file, file.latch, file.outName,
                    readsBinary(run.mode), tableKind(run.mode), outcome, decodingFault);
  }
  // A table byte the code page has no character for stops the writes: not a file error.
  if (file.utf8.unencodable() && !outcome.refused) outcome.encodingFault = file.utf8.fault();
  // Decoded from UTF-8, the text is in the code page: any likeness to UTF-8 is by chance.
  if (file.utf8.decodes()) outcome.warnings.drop(ContentNotice::LooksLikeUtf8);
}

// Names the output of a conversion that went through; how the file ended.
FileOutcome finish(const FileRun& run, FileConversion& file, const ConversionOutcome& outcome) {
  const bool unencodable = file.utf8.unencodable();
  const bool converted =
      !file.latch.isSet() && outcome.converted() && !warningsRefuse(run, outcome.warnings);
  const bool holdsNewer = converted && file.comparing != nullptr && file.comparing->differs();
  if (converted && !holdsNewer) {
    if (int error = file.output.file->commit(); error != 0) {
      FileError failed = outputError(run, file, error);
      // At the commit a file that holds the name was not there when the output was made.
      if (error == EEXIST && !run.toStandardOutput()) failed.fault = FileFault::CameByName;
      file.latch.set(failed);
    } else if (run.flags.check && !run.toStandardOutput()) {
      // A check writes nothing, but the real run would have written this output.
      run.outputs.wrote(run.platform.lookUp(file.outName), file.outName);
    } else if (!run.toStandardOutput()) {
      run.outputs.wrote(run.platform.lookUp(file.outName));
      if (int unsynced = file.platformOutput->directorySyncError(); unsynced != 0) {
        FileError failed = outputError(run, file, unsynced);
        failed.fault = FileFault::DirectoryNotSynced;
        file.latch.set(failed);
      }
    }
  }
  file.waitLine->finish(converted && !holdsNewer && !file.latch.isSet());
  // An output that was not committed is removed here, leaving an older file as it was.
  file.output.file.reset();
  if (file.latch.isSet() && !unencodable) return outcome::FileFailed{*file.latch.error()};
  if (!converted) return outcome::ContentRefused{outcome};
  if (holdsNewer) return outcome::OutputHoldsNewer{file.outName};
  return outcome::Converted{outcome.warnings};
}

// --info: the table's listing on standard output, nothing converted. The ending is that of a
// check: a table cut short is listed as such, refused only under --strict; one with more
// fields than a table may have is refused.
FileOutcome describeTable(const FileRun& run, FileConversion& file) {
  const TableKind kind =
      file.input.invalid.signature[0] == DatabaseLetter ? TableKind::Database : TableKind::Pattern;
  const TableListing listing = listTable(*file.input.reader, kind);
  if (file.latch.isSet()) return outcome::FileFailed{*file.latch.error()};
  const std::string& shown = run.standardStreams() && run.flags.label ? *run.flags.label : run.name;
  DetailText text;
  if (run.flags.csv)
    text.native(listingCsv(listing, shown, run.flags.utf8));
  else
    text = listingText(run.console.catalog(), listing, shown, run.flags.utf8);
  std::vector<ConsolePiece> pieces;
  for (const DetailText::Piece& piece : text.pieces()) pieces.push_back({piece.text, piece.kind});
  if (int error = run.platform.writeStandardOutput(pieces); error != 0)
    return outcome::FileFailed{FileError{"", error, FileRole::StandardOutput}};
  ConversionOutcome refused;
  if (listing.ending == TableListing::Ending::TooManyFields) {
    refused.refused = ContentError{ContentProblem::TooManyFields, listing.endOffset};
  } else if (!listing.whole() && run.flags.strict) {
    refused.warnings.add(ContentWarning{listing.ending == TableListing::Ending::CutShort
                                            ? ContentNotice::DataCutShort
                                            : ContentNotice::HeaderCutShort,
                                        listing.endOffset});
  } else {
    return outcome::Listed{};
  }
  return outcome::ContentRefused{std::move(refused)};
}

// Converts one file; never pauses. With --utf8 the text is UTF-8 over that code page: a text
// input is decoded on its way in, a text output encoded on its way out.
FileOutcome convertFileOrThrow(const FileRun& run) {
  FileConversion file;
  if (std::optional<FileOutcome> ended = openInput(run, file)) return std::move(*ended);
  if (run.flags.info) return describeTable(run, file);
  // Standard input has a size to show progress against when it is a regular file.
  const bool sized = !run.standardStreams() || file.input.facts.isRegular;
  file.waitLine.emplace(run.platform, run.console, sized ? file.input.facts.size : 0,
                        run.flags.quiet);
  if (std::optional<FileOutcome> ended = openOutput(run, file)) {
    file.waitLine->finish(false);
    return std::move(*ended);
  }
  convert(run, file);
  return finish(run, file, file.outcome);
}

// A buffer that cannot be allocated fails this file alone, as a file error; the output's
// temporary file is gone by the time the exception arrives here.
int convertFile(const FileRun& run) {
  FileOutcome ending;
  try {
    ending = convertFileOrThrow(run);
  } catch (const std::bad_alloc&) {
    // The reserve that made the report possible, taken again for the next file.
    holdMemoryReserve();
    ending = outcome::FileFailed{
        FileError{run.standardStreams() ? std::string() : run.name, ENOMEM,
                  run.standardStreams() ? FileRole::StandardInput : FileRole::Named}};
  }
  return tellOutcome(run, ending);
}

int convertAll(const CommandLine& command, const std::vector<std::string>& names,
               Platform& platform, ConsoleRows& console) {
  int status = ExitConverted;
  RunOutputs outputs(platform, names, command.flags.toStandardOutput,
                     command.flags.toStandardOutput && readsBinary(command.mode));
  if (command.flags.sync) platform.syncOutputs();
  if (command.flags.info && command.flags.csv) {
    DetailText header;
    header.native(listingCsvHeader());
    if (int failed = toStandardOutput(platform, console, header); failed != ExitConverted)
      return failed;
  }
  for (const std::string& name : names) {
    const bool labelled = name == StandardStreamName && command.flags.label;
    console.startFile(labelled ? *command.flags.label : name, names.size() > 1);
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
                        (command.flags.toStandardOutput || command.flags.info ||
                         std::find(names.begin(), names.end(), StandardStreamName) != names.end());
  if (platform.consoleIsTerminal() && platform.standardInputIsTerminal() && !quiet &&
      !command.flags.noWait && !pipeline)
    platform.pause(EndingPause);
  return status;
}

}  // namespace tc
