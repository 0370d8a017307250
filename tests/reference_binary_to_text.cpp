// The reference reading of a binary table, step by step.
#include "tests/reference_binary_to_text.h"

#include <algorithm>
#include <cstddef>

namespace tc::reference {
namespace {

std::string trimmed(std::string value) {
  while (!value.empty() && value.back() == ' ') value.pop_back();
  return value;
}

// The input a byte at a time, with the test for its end before every read.
struct Input {
  const std::string& bytes;
  std::size_t at = 0;
  bool atEnd() const { return at >= bytes.size(); }
  std::uint8_t get() { return static_cast<std::uint8_t>(bytes[at++]); }
  std::uint8_t peek() const { return static_cast<std::uint8_t>(bytes[at]); }
};

}  // namespace

BinaryReading readBinary(const std::string& file, TableKind kind) {
  BinaryReading out;
  Input in{file};
  std::vector<int> widths;  // of the header's fields; 0 behind them
  auto width = [&](std::size_t field) { return field < widths.size() ? widths[field] : 0; };

  // Header: each descriptor is a width, a name length and the name, up to the column's width
  // or to a byte that ends it; behind a full name the next byte ends it, whatever it is.
  for (;;) {
    if (in.atEnd()) {
      out.headerCut = true;
      return out;
    }
    if (widths.size() == MaxFields) {
      out.refused = true;
      return out;
    }
    int column = in.get();
    if (in.atEnd()) {
      out.headerCut = true;
      return out;
    }
    column = std::max<int>(column, in.get());
    widths.push_back(column);
    std::string name;
    std::uint8_t separator = 0;
    bool ended = false;
    while (static_cast<int>(name.size()) < column && !in.atEnd()) {
      const std::uint8_t byte = in.get();
      if (byte == DescriptorSeparator || byte == HeaderEnd) {
        separator = byte;
        ended = true;
        break;
      }
      name += static_cast<char>(byte);
      out.textCannotHoldIt = out.textCannotHoldIt || isControl(byte) || byte == ColumnBar;
    }
    if (!ended && !in.atEnd()) {
      separator = in.get();
      ended = true;
    }
    out.text += name;
    if (!ended) {
      // A name the input cut short stands as far as it goes, in the text and in the CSV.
      if (!name.empty()) out.names.push_back(trimmed(name));
      out.headerCut = true;
      return out;
    }
    out.text += std::string(static_cast<std::size_t>(column) - name.size(), ' ') + "|";
    out.names.push_back(trimmed(name));
    if (separator == HeaderEnd) break;
  }
  out.text += "\r\n\r\n";
  if (kind == TableKind::Pattern) return out;

  // Records. The first byte opens them unless it is an EndMark. Each field starts with a
  // byte that is dropped, unless it is a RecordMark (the line ends) or an EndMark (the table
  // ends, with one more space); its value runs to its width or to a mark. Behind a short
  // value a FieldMark opens the next field, a RecordMark ends the line unpadded and an EndMark
  // ends the table.
  if (in.atEnd() || in.get() == EndMark) return out;
  std::vector<std::string> values;
  bool lineHasText = false;
  auto endLine = [&] {
    if (lineHasText) {
      std::vector<std::string> row;
      for (std::size_t field = 0; field < out.names.size(); ++field)
        row.push_back(field < values.size() ? trimmed(values[field]) : "");
      out.rows.push_back(row);
    }
    values.clear();
    lineHasText = false;
  };
  std::size_t field = 0;
  for (;;) {
    if (in.atEnd()) {
      endLine();
      out.recordsCut = true;
      return out;
    }
    const std::uint8_t start = in.get();
    if (start == RecordMark) {
      out.text += "\r\n";
      endLine();
      field = 0;
      continue;
    }
    if (start == EndMark) {
      out.text += " ";
      lineHasText = true;
      endLine();
      return out;
    }
    std::string value;
    std::uint8_t mark = 0;
    while (static_cast<int>(value.size()) < width(field) && !in.atEnd()) {
      const std::uint8_t byte = in.peek();
      if (byte == FieldMark || byte == RecordMark || byte == EndMark) {
        mark = byte;
        break;
      }
      value += static_cast<char>(in.get());
      out.textCannotHoldIt = out.textCannotHoldIt || isControl(byte);
    }
    out.text += value;
    if (field < out.names.size()) values.push_back(value);
    lineHasText = lineHasText || !value.empty();
    if (static_cast<int>(value.size()) < width(field) && mark == 0) {
      endLine();
      out.recordsCut = true;
      return out;
    }
    if (mark == RecordMark || mark == EndMark) {
      in.get();
      out.text += mark == RecordMark ? "\r\n" : " ";
      lineHasText = lineHasText || mark == EndMark;
      endLine();
      if (mark == EndMark) return out;
      field = 0;
      continue;
    }
    // Full, or ended by a FieldMark that is left to open the next field: padded to the
    // column, and its separator space.
    out.text += std::string(static_cast<std::size_t>(width(field)) + 1 - value.size(), ' ');
    lineHasText = true;
    ++field;
  }
}

std::string csvOf(const BinaryReading& reading, char separator) {
  auto field = [separator](const std::string& value) {
    bool quoted = !value.empty() && value.front() == ' ';
    for (char c : value) quoted = quoted || c == separator || c == '"' || c == '\r' || c == '\n';
    if (!quoted) return value;
    std::string text = "\"";
    for (char c : value) text += c == '"' ? std::string("\"\"") : std::string(1, c);
    return text + "\"";
  };
  auto row = [&](const std::vector<std::string>& values) {
    if (values.size() == 1 && values[0].empty()) return std::string("\"\"\r\n");
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i)
      text += (i > 0 ? std::string(1, separator) : std::string()) + field(values[i]);
    return text + "\r\n";
  };
  if (reading.refused || reading.names.empty()) return "";
  std::string csv = row(reading.names);
  for (const auto& values : reading.rows) csv += row(values);
  return csv;
}

std::vector<std::vector<std::string>> trimmedColumns(const std::string& text) {
  // The header line's cells, each ended by a bar.
  std::vector<int> widths;
  std::size_t at = 0;
  for (std::size_t cell = 0; at < text.size() && text.compare(at, 2, "\r\n") != 0; ++at) {
    if (text[at] == '|') {
      widths.push_back(static_cast<int>(cell));
      cell = 0;
    } else {
      ++cell;
    }
  }
  std::vector<std::vector<std::string>> lines;
  for (at += 2; at < text.size();) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 2;
    if (line.empty()) continue;
    std::vector<std::string> columns;
    std::size_t from = 0;
    for (int width : widths) {
      columns.push_back(
          trimmed(from < line.size() ? line.substr(from, static_cast<std::size_t>(width)) : ""));
      from += static_cast<std::size_t>(width) + 1;
    }
    lines.push_back(columns);
  }
  return lines;
}

}  // namespace tc::reference
