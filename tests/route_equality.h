// How the CSV route and the text route of a table are compared: the rows of a CSV, read
// plainly, and the text table of those rows, which the text conversion must read into the
// database the CSV conversion makes of the CSV.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "convert/csv_conversions.h"
#include "formats/table_format.h"

namespace tc::testing {

using CsvRow = std::vector<std::string>;

// RFC 4180 rows, read plainly: a field in quotes when it starts with one, a doubled quote in
// it standing for one; CR LF, LF or CR ending a row; empty lines skipped.
inline std::vector<CsvRow> csvRows(const std::string& csv) {
  std::vector<CsvRow> rows;
  std::size_t at = 0;
  while (at < csv.size()) {
    if (csv[at] == '\r' || csv[at] == '\n') {
      ++at;
      continue;
    }
    CsvRow row;
    for (;;) {
      std::string field;
      if (at < csv.size() && csv[at] == '"') {
        for (++at; at < csv.size(); ++at) {
          if (csv[at] == '"' && (at + 1 == csv.size() || csv[at + 1] != '"')) break;
          if (csv[at] == '"') ++at;
          field += csv[at];
        }
        ++at;
      }
      while (at < csv.size() && csv[at] != ',' && csv[at] != '\r' && csv[at] != '\n')
        field += csv[at++];
      while (!field.empty() && field.back() == ' ') field.pop_back();
      row.push_back(field);
      if (at < csv.size() && csv[at] == ',') {
        ++at;
        continue;
      }
      if (at + 1 < csv.size() && csv[at] == '\r' && csv[at + 1] == '\n') ++at;
      ++at;
      break;
    }
    rows.push_back(row);
  }
  return rows;
}

inline std::string padded(std::string text, std::size_t width) {
  text.resize(std::max(width, text.size()), ' ');
  return text;
}

// The text table of the rows: the header line, an empty line, then each row's values padded
// to their columns and a separator space between them; none when a name or value holds a
// control byte, or a name a "|", which no text table can.
inline std::optional<std::string> textOfRows(const TableColumns& columns,
                                             const std::vector<CsvRow>& rows) {
  auto holdsControl = [](const std::string& text) {
    return std::ranges::any_of(text,
                               [](char c) { return isControl(static_cast<std::uint8_t>(c)); });
  };
  std::string text;
  for (std::size_t field = 0; field < columns.names.size(); ++field) {
    const std::string& name = columns.names[field];
    if (holdsControl(name) || name.find('|') != std::string::npos) return std::nullopt;
    text += padded(name, columns.widths[field]) + "|";
  }
  text += "\r\n\r\n";
  for (std::size_t row = 1; row < rows.size(); ++row) {
    std::string line;
    for (std::size_t field = 0; field < rows[row].size(); ++field) {
      const std::string& value = rows[row][field];
      if (holdsControl(value)) return std::nullopt;
      if (field > 0) line += ' ';
      line += padded(value, columns.widths[field]);
    }
    // One value of width 0: the line is its separator place.
    text += line.empty() ? " " : line;
    if (row + 1 < rows.size()) text += "\r\n";
  }
  return text;
}

}  // namespace tc::testing
