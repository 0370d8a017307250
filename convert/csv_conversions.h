// Tables to CSV and back. The CSV is RFC 4180: fields separated by commas (or semicolons or
// tabs when read), records ended by CR LF, a field quoted when it must be; the first row
// names the fields. Values are stored
// without the trailing spaces that pad them to their columns, and padded again on the way
// back, so that the widths come from the data or from a table given for them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert/byte_stream.h"
#include "convert/content_error.h"
#include "convert/content_warning.h"
#include "formats/csv_format.h"
#include "formats/table_format.h"

namespace tc {

// A database or pattern file, positioned behind its signature, to CSV: the header row, then
// for a database one row per record, fields parted by `separator`. Damaged input is read as
// the text conversion reads it.
ConversionResult convertBinaryToCsv(ByteReader& input, ByteWriter& output, TableKind kind,
                                    ContentWarnings* warnings = nullptr,
                                    std::uint8_t separator = ',');

// The fields of a table: names (without their trailing spaces) and column widths.
struct TableColumns {
  std::vector<std::string> names;
  std::vector<std::uint8_t> widths;
};

// The widths pass over a CSV: each column as wide as its widest name or value, trailing
// spaces not counted. Refuses what the conversion would refuse of the CSV's form.
// `separator` is the one named, if any; the one found is put there for the second pass.
ConversionResult measureCsvColumns(ByteReader& input, TableColumns& columns,
                                   std::optional<CsvSeparator>& separator);

// The columns a pattern file's header gives, from its signature on; false when `pattern`
// is not a complete one.
bool columnsOfPattern(const std::string& pattern, TableColumns& columns);

// A CSV, from its first character, to a database or pattern file of `kind` with `columns`.
// With `namesMustMatch` the header row must name the columns in their order, and a value
// longer than its column is refused; else the columns are those the widths pass measured,
// by field number. Without a `separator` the header row's is taken.
ConversionResult convertCsvToBinary(ByteReader& input, ByteWriter& output, TableKind kind,
                                    const TableColumns& columns, bool namesMustMatch,
                                    std::optional<CsvSeparator> separator,
                                    ContentWarnings* warnings = nullptr);

}  // namespace tc
