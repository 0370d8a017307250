// The files of a CSV conversion besides its input and output: the table whose names and
// widths --like gives, and the second reading of a CSV whose widths come from its data
// (through "-" or another input that cannot be read twice, from a copy kept meanwhile in a
// scratch file).
#pragma once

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
};

// Reads the header of a database, pattern or text table file (UTF-8 over `utf8` when given).
LikeTable readLikeTable(Platform& platform, const std::string& name, std::optional<CodePage> utf8);

class CsvConversion {
 public:
  CsvConversion(Platform& platform, std::string name, ConversionMode mode, const RunFlags& flags);

  // The layer for the input check: `decoding`, over a copy of what is read when the input
  // must be read twice and cannot be opened again.
  InputLayer layer(InputLayer decoding);
  // Converts; `like` holds the columns of --like, when given. File errors go to `latch`;
  // the warnings go to `outcome` as they are found, and a refusal before the last write.
  void convert(ByteReader& input, OutputFile& output, FileErrorLatch& latch,
               const std::string& outputName, const TableColumns* like, ConversionOutcome& outcome);

 private:
  Platform& platform_;
  std::string name_;
  ConversionMode mode_;
  bool twoPasses_;
  std::optional<CsvSeparator> separator_;
  InputLayer decoding_;
  std::unique_ptr<ScratchFile> copy_;
  int copyError_ = 0;
};

}  // namespace tc
