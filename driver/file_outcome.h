// How the conversion of one file ended, as a value: each step of a file returns one when the
// file ends there, and tellOutcome() alone turns it into the console's rows and the status.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "convert/content_warning.h"
#include "convert/streamed_conversion.h"
#include "driver/console_rows.h"
#include "driver/csv_files.h"
#include "driver/input_check.h"
#include "driver/options.h"
#include "driver/run_outputs.h"
#include "platform/file_error.h"
#include "platform/platform.h"

namespace tc {

// One file's run: its name, what the command line asks, and where it reports.
struct FileRun {
  const std::string& name;
  ConversionMode mode;
  const RunFlags& flags;
  Platform& platform;
  ConsoleRows& console;
  RunOutputs& outputs;

  bool standardStreams() const { return name == StandardStreamName; }
  // The output is standard output: for "-", and for each name under -c.
  bool toStandardOutput() const { return standardStreams() || flags.toStandardOutput; }
  // The text side is UTF-8 over this code page: the input of /td and /tp, the output of
  // /dt and /pt.
  std::optional<CodePage> textInUtf8() const {
    return readsBinary(mode) ? std::nullopt : flags.utf8;
  }
};

// The name of the output beside a named input.
std::string namedOutput(const FileRun& run);

// Whether the warnings refuse the file: any under --strict, and a UTF-8 text misread as code
// page bytes where that damages the table.
bool warningsRefuse(const FileRun& run, const ContentWarnings& warnings);

namespace outcome {
struct Converted {
  ContentWarnings warnings;
};
struct NotFound {};
struct InputRefused {
  InvalidInput invalid;
};
// A named output that may not be written (`name` empty for standard output).
struct OutputRefused {
  OutputClash clash;
  std::string name;
};
// A table would go to a terminal.
struct OutputTerminal {};
// The older output `name` may hold work newer than the input: it is kept.
struct OutputHoldsNewer {
  std::string name;
};
struct FileFailed {
  FileError error;
};
// What the conversion refused, or the warnings that refuse it.
struct ContentRefused {
  ConversionOutcome conversion;
};
// A table listed by --info: nothing to tell on the console.
struct Listed {};
// The table of --like could not be read.
struct LikeTableRefused {
  LikeTable table;
};
}  // namespace outcome

using FileOutcome =
    std::variant<outcome::Converted, outcome::NotFound, outcome::InputRefused,
                 outcome::OutputRefused, outcome::OutputTerminal, outcome::OutputHoldsNewer,
                 outcome::FileFailed, outcome::ContentRefused, outcome::LikeTableRefused,
                 outcome::Listed>;

// Tells how the file ended; returns its exit status. A closed standard output is told by
// nothing at all.
int tellOutcome(const FileRun& run, const FileOutcome& outcome);
// The same for a file error outside a file's run: the help or the version on standard output.
int tellFileFailure(ConsoleRows& console, const FileError& error);

}  // namespace tc
