// A plain statement of how a database or pattern file is read into its text table and its
// CSV rows: a byte at a time, in the order of the format's description, with no buffer
// tricks and no vectors. The conversions' tests and fuzz targets hold every fast path
// against it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/table_format.h"

namespace tc::reference {

struct BinaryReading {
  bool refused = false;     // a descriptor behind the most fields a table may have
  bool headerCut = false;   // the input ended inside the header
  bool recordsCut = false;  // the input ended inside the records, before an EndMark
  // A control byte in a name or value, or a "|" in a name: the text reader would cut the
  // table elsewhere than the text shows it.
  bool textCannotHoldIt = false;
  std::string text;  // the text table
  // The CSV of the same table: the names and, for each text line that is not empty, the
  // trimmed values of the header's fields, those the record lacks empty.
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> rows;
};

// `file` from its first byte behind the signature.
BinaryReading readBinary(const std::string& file, TableKind kind);

// The rows as CSV with `separator`: a field quoted when it holds the separator, a quote or a
// line end or starts with a space, a row of one empty field written "", each row ended by CR LF.
std::string csvOf(const BinaryReading& reading, char separator);

// The columns of the text's record lines, cut by the widths of its header as the text reader
// cuts them and trimmed: for texts whose names hold no "|" and whose lines hold no control
// byte but their ends.
std::vector<std::vector<std::string>> trimmedColumns(const std::string& text);

}  // namespace tc::reference
