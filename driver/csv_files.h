// The files of a CSV conversion besides its input and output: the table whose names and
// widths --like gives, and the second reading of a CSV whose widths come from its data
// (through "-" or another input that cannot be read twice, from a copy kept meanwhile in a
// scratch file).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "convert/csv_conversions.h"
#include "convert/streamed_conversion.h"
#include "convert/utf8_text.h"
#include "driver/input_check.h"
#include "driver/options.h"
#include "platform/platform.h"

namespace tc {

// The table of --like as read: its columns, or why it could not be read.
struct LikeTable {
  InputVerdict verdict = InputVerdict::NotFound;  // Accepted once read
  InvalidInput invalid;
  std::optional<FileError> fileError;
  ConversionResult refused;
  std::optional<EncodingError> fault;
  TableColumns columns;
  std::optional<CodePage> utf8;  // a text table's code page, when it was UTF-8
  // What refuses a table that could be read, told as the warnings it would be of an input:
  // a header cut short, or a text read without --utf8 that starts with a byte order mark
  // (as such an input is refused, since the mark would become part of its first name).
  ContentWarnings reasons;
};

// Reads the header of a database, pattern or text table file (UTF-8 over `utf8` when given).
LikeTable readLikeTable(Platform& platform, const std::string& name, std::optional<CodePage> utf8);

class CsvConversion {
 public:
  CsvConversion(Platform& platform, std::string name, ConversionMode mode, const RunFlags& flags);

  // The layer for the input check: `decoding`, over a copy of what is read when the input
  // must be read twice and can be neither opened nor read again; a check copies nothing.
  InputLayer layer(InputLayer decoding);
  // How many times convert() reads the input, and who follows the reader of each pass
  // after the first.
  int passes() const { return twoPasses_ ? 2 : 1; }
  void followPasses(std::function<void(ByteReader&)> nextPass) { nextPass_ = std::move(nextPass); }
  // Converts; `like` holds the columns of --like, when given. File errors go to `latch`;
  // the warnings go to `outcome` as they are found, and a refusal before the last write.
  // `first` is the input as the first reading found it; the second must find the same file,
  // else outcome.changedWhileRead is set and nothing is written. With `measureOnly` (a check
  // that needs no bytes) a CSV read for its widths is read once.
  void convert(ByteReader& input, OutputFile& output, FileErrorLatch& latch,
               const std::string& outputName, const TableColumns* like, ConversionOutcome& outcome,
               const FileFacts& first, bool measureOnly);

 private:
  // The input opened for its second reading, or none (with `latch` or changed_ set).
  std::unique_ptr<InputFile> openAgain(FileErrorLatch& latch, const FileFacts& first);

  Platform& platform_;
  std::string name_;
  ConversionMode mode_;
  bool twoPasses_;
  bool check_;
  bool changed_ = false;
  std::optional<CsvSeparator> separator_;
  InputLayer decoding_;
  std::unique_ptr<ScratchFile> copy_;
  int copyError_ = 0;
  std::function<void(ByteReader&)> nextPass_;
  // The second reading, with any decoder over it: it lives as long as the conversion, as
  // the pointers the driver keeps to its layers do.
  std::unique_ptr<InputFile> again_;
};

}  // namespace tc
