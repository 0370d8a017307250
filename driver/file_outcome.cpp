// The one place where the ending of a file becomes rows on the console and an exit status.
#include "driver/file_outcome.h"

#include <cerrno>
#include <type_traits>

#include "driver/exit_status.h"
#include "driver/output_name.h"

namespace tc {
namespace {

// The text or table a conversion writes, as its places name it.
std::string writtenName(const FileRun& run) {
  return run.toStandardOutput() ? std::string(StandardStreamName) : namedOutput(run);
}

// A pipe whose reader has gone, as `| head` leaves it: nobody is left to want the rest.
bool outputClosed(const FileError& error) {
  return error.role == FileRole::StandardOutput && error.code == EPIPE;
}

// A UTF-8 text read as code page bytes without --utf8, where that damages the table: its
// byte order mark would become part of the first name, or, looking like UTF-8, it loses
// text, a letter's bytes having moved it out of its columns. A UTF-8-looking text that loses
// nothing converts with its warning: /dt writes such texts of tables that hold those bytes.
bool misreadUtf8(const FileRun& run, const ContentWarnings& warnings) {
  if (readsBinary(run.mode) || run.textInUtf8()) return false;
  return warnings.has(ContentNotice::ByteOrderMark) ||
         (warnings.has(ContentNotice::LooksLikeUtf8) &&
          (warnings.has(ContentNotice::SeparatorDropped) ||
           warnings.has(ContentNotice::TextPastLastField)));
}

int tellNotFound(const FileRun& run) {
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

int tellOutputRefused(const FileRun& run, const outcome::OutputRefused& refused) {
  switch (refused.clash) {
    case OutputClash::ReplacesInput:
      run.console.errorRow(Row::SameFile);
      run.console.outputDetail(refused.name, Detail::OutputIsInput);
      break;
    case OutputClash::WrittenBefore:
      run.console.errorRow(Row::OutputWrittenBefore);
      run.console.outputDetail(refused.name, Detail::OutputWrittenBefore);
      break;
    case OutputClash::StandardOutput:
    case OutputClash::None:
      run.console.errorRow(Row::OutputIsStandardOutput);
      run.console.outputDetail(refused.name, Detail::OutputIsStandardOutput);
      break;
  }
  run.console.lineEnd();
  return ExitFileFailure;
}

// Whether the start of a named regular input reads as Cyrillic of a Windows code page: most
// of its high bytes 0xC0 to 0xFF, where code page 866 has its box drawing and half of its
// lower case, and the Windows pages all of their letters.
bool looksLikeWindowsText(const FileRun& run) {
  if (run.standardStreams() || !run.platform.lookUp(run.name).isRegular) return false;
  Opened<InputFile> input = run.platform.openInputNow(run.name);
  if (!input.file) return false;
  std::uint8_t start[65536];
  std::size_t length = 0;
  for (ReadResult read; length < sizeof start; length += read.count) {
    read = input.file->read(start + length, sizeof start - length);
    if (read.count == 0) break;
  }
  std::size_t upper = 0;  // 0xC0 to 0xFF
  std::size_t lower = 0;  // 0x80 to 0xBF
  for (std::size_t at = 0; at < length; ++at) {
    if (start[at] >= 0xC0)
      ++upper;
    else if (start[at] >= 0x80)
      ++lower;
  }
  constexpr std::size_t Many = 16;
  return upper >= Many && upper >= 4 * lower;
}

// A byte the format keeps for its markers, in a text read as code page 866, that may be a
// letter of a Windows text.
bool markerByteRefused(const FileRun& run, const ConversionOutcome& outcome) {
  return outcome.refused && outcome.refused->problem == ContentProblem::UnstorableByte &&
         outcome.refused->byte >= RecordMark && !run.textInUtf8();
}

// The hint of a UTF-8 text read as code page bytes: read it with --utf8.
void tellReadItAsUtf8(ConsoleRows& console) {
  ContentWarnings hint;
  hint.add(ContentWarning{ContentNotice::LooksLikeUtf8});
  console.warnings(hint, std::nullopt, true);
}

// A refusal of the content: an input changed while it was read, the decoder's or encoder's
// fault, else the conversion's; else the warnings that refuse a conversion that went
// through, shown as its reasons, a UTF-8 misread with the hint to read it with --utf8.
int tellContentRefused(const FileRun& run, const ConversionOutcome& outcome) {
  run.console.errorRow(Row::InvalidInput);
  if (outcome.changedWhileRead) {
    run.console.fileLine(Detail::ChangedWhileRead);
  } else if (outcome.encodingFault) {
    run.console.encodingDetail(*outcome.encodingFault, *run.flags.utf8, writtenName(run));
  } else if (outcome.refused) {
    run.console.contentDetail(*outcome.refused, run.textInUtf8());
  } else {
    run.console.warnings(outcome.warnings, run.textInUtf8(), true, writtenName(run));
    if (misreadUtf8(run, outcome.warnings) && !outcome.warnings.has(ContentNotice::LooksLikeUtf8))
      tellReadItAsUtf8(run.console);
  }
  if (markerByteRefused(run, outcome) && looksLikeWindowsText(run))
    run.console.fileNote(Detail::WindowsCodePageHint);
  run.console.lineEnd();
  return ExitInvalidInput;
}

// Why the table of --like could not be read, its places naming it.
int tellLikeTableRefused(const FileRun& run, const LikeTable& table) {
  int status = ExitInvalidInput;
  ConsoleRows& console = run.console;
  console.nameFile(*run.flags.like);
  switch (table.verdict) {
    case InputVerdict::NotFound:
      console.errorRow(Row::NotFound);
      console.fileLine(Detail::NoSuchFile);
      break;
    case InputVerdict::FileFailure:
      console.errorRow(Row::FileError);
      console.fileDetail(*table.fileError);
      status = ExitFileFailure;
      break;
    case InputVerdict::Invalid:
    case InputVerdict::Accepted:
      console.errorRow(Row::InvalidInput);
      if (table.fault) {
        console.encodingDetail(*table.fault, *table.utf8);
      } else if (table.refused) {
        console.contentDetail(*table.refused, table.utf8);
      } else if (!table.reasons.empty()) {
        console.warnings(table.reasons, std::nullopt, true);
        if (table.reasons.has(ContentNotice::ByteOrderMark)) tellReadItAsUtf8(console);
      } else {
        console.invalidInputDetail(table.invalid);
      }
      break;
  }
  console.fileNote(Detail::LikeTable);
  console.lineEnd();
  console.nameFile(run.name);
  return status;
}

}  // namespace

std::string namedOutput(const FileRun& run) {
  const NameStyle style = run.platform.nameStyle();
  if (run.flags.json && readsBinary(run.mode)) return outputName(run.name, "jsonl", style);
  if (!run.flags.csv || !readsBinary(run.mode)) return outputName(run.name, run.mode, style);
  // Tab-separated values are named so, as spreadsheets and editors know them.
  return outputName(run.name, run.flags.csvSeparator == CsvSeparator::Tab ? "tsv" : "csv", style);
}

bool warningsRefuse(const FileRun& run, const ContentWarnings& warnings) {
  return (run.flags.strict && !warnings.empty()) || misreadUtf8(run, warnings);
}

int tellFileFailure(ConsoleRows& console, const FileError& error) {
  if (outputClosed(error)) return ExitOutputClosed;
  console.errorRow(Row::FileError);
  console.fileDetail(error);
  console.lineEnd();
  return ExitFileFailure;
}

int tellOutcome(const FileRun& run, const FileOutcome& ending) {
  return std::visit(
      [&run](const auto& told) -> int {
        using Told = std::decay_t<decltype(told)>;
        if constexpr (std::is_same_v<Told, outcome::Converted>) {
          if (!run.flags.quiet) run.console.line(Row::DoneNote);
          run.console.warnings(told.warnings, run.textInUtf8(), false, writtenName(run));
          return ExitConverted;
        } else if constexpr (std::is_same_v<Told, outcome::NotFound>) {
          return tellNotFound(run);
        } else if constexpr (std::is_same_v<Told, outcome::InputRefused>) {
          run.console.errorRow(Row::InvalidInput);
          run.console.invalidInputDetail(told.invalid);
          run.console.lineEnd();
          return ExitInvalidInput;
        } else if constexpr (std::is_same_v<Told, outcome::OutputRefused>) {
          return tellOutputRefused(run, told);
        } else if constexpr (std::is_same_v<Told, outcome::OutputTerminal>) {
          run.console.errorRow(Row::FileError);
          run.console.fileLine(Detail::OutputTerminal);
          run.console.lineEnd();
          return ExitFileFailure;
        } else if constexpr (std::is_same_v<Told, outcome::OutputHoldsNewer>) {
          run.console.errorRow(Row::OutputHoldsNewer);
          run.console.fileRefusal(told.name, Detail::NewerOutput, {"input", run.name});
          run.console.lineEnd();
          return ExitFileFailure;
        } else if constexpr (std::is_same_v<Told, outcome::FileFailed>) {
          return tellFileFailure(run.console, told.error);
        } else if constexpr (std::is_same_v<Told, outcome::ContentRefused>) {
          return tellContentRefused(run, told.conversion);
        } else if constexpr (std::is_same_v<Told, outcome::Listed>) {
          return ExitConverted;
        } else {
          static_assert(std::is_same_v<Told, outcome::LikeTableRefused>);
          return tellLikeTableRefused(run, told.table);
        }
      },
      ending);
}

}  // namespace tc
