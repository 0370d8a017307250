// The top-level control flow of a run and the conversion of one file.
#include "driver/table_converter.h"

#include <algorithm>
#include <cerrno>
#include <new>

#include "convert/streamed_conversion.h"
#include "driver/console_rows.h"
#include "driver/input_check.h"
#include "driver/options.h"
#include "driver/output_name.h"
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

bool sameFile(const FileFacts& a, const FileFacts& b) {
  return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
}

// Converts one file; never pauses.
int convertFileOrThrow(const std::string& name, ConversionMode mode, Platform& platform,
                       ConsoleRows& console) {
  FileErrorLatch latch;
  CheckedInput input = checkInput(platform, name, mode, latch);
  switch (input.verdict) {
    case InputVerdict::NotFound:
      return plainEnding(console, Row::NotFound, ExitInvalidInput);
    case InputVerdict::Invalid:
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

  waitLine.follow(*input.reader);
  ConversionResult refused = convertStreamed(*input.reader, *output.file, latch, outName,
                                             readsBinary(mode), tableKind(mode));
  if (!latch.isSet() && !refused) {
    if (int error = output.file->commit(); error != 0) latch.set(outputError(error));
  }
  waitLine.finish(!latch.isSet() && !refused);
  // An output that was not committed is removed here, leaving an older file as it was.
  output.file.reset();
  if (latch.isSet()) return fileFailure(console, *latch.error());
  if (refused) {
    console.errorRow(Row::InvalidInput);
    console.contentDetail(*refused);
    console.lineEnd();
    return ExitInvalidInput;
  }
  console.line(Row::DoneNote);
  return ExitConverted;
}

// A buffer that cannot be allocated fails this file alone, as a file error; the output's
// temporary file is gone by the time the exception arrives here.
int convertFile(const std::string& name, ConversionMode mode, Platform& platform,
                ConsoleRows& console) {
  try {
    return convertFileOrThrow(name, mode, platform, console);
  } catch (const std::bad_alloc&) {
    const bool standardStreams = name == StandardStreamName;
    return fileFailure(console,
                       FileError{standardStreams ? std::string() : name, ENOMEM,
                                 standardStreams ? FileRole::StandardInput : FileRole::Named});
  }
}

}  // namespace

int runTableConverter(const std::vector<std::string>& arguments, Platform& platform,
                      const MessageCatalog& catalog) {
  ConsoleRows console(platform, catalog);
  showBanner(console);

  Option option = parseOption(arguments.empty() ? std::string_view() : arguments[0]);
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
  std::vector<std::string> names(arguments.begin() + 1, arguments.end());
  if (names.empty()) names.emplace_back();
  int status = ExitConverted;
  for (const std::string& name : names) {
    if (names.size() > 1) {
      console.nativeText(name);
      console.lineEnd();
    }
    status = std::max(status, convertFile(name, option.mode, platform, console));
  }
  platform.pause(EndingPause);
  return status;
}

}  // namespace tc
