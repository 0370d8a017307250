// The one-thread ceiling of reading a CSV into a table: what any such reader must do, and no
// more, to hold /td --csv against.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tc::bench {

// Reads the CSV `from` in 2 MiB blocks, finds its separators, quotes and line ends a vector
// at a time with the lanes, and writes each row's fields padded to `widths`, a FieldMark
// before each and a RecordMark before each row, into a 2 MiB buffer written to the new file
// `to`. Doubled quotes are taken a byte at a time. 0 or an errno value.
int csvCeilingCopy(const std::string& from, const std::string& to,
                   const std::vector<std::uint8_t>& widths);

// The column widths of a database or pattern file's header, each the larger of the width and
// the name's length; empty when it has none.
std::vector<std::uint8_t> tableWidths(const std::string& table);

}  // namespace tc::bench
