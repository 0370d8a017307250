// Filling the catalog's detail templates and writing the detail lines.
#include "driver/console_rows.h"

#include <cstdio>
#include <cstring>

#include "driver/console_text.h"
#include "formats/table_format.h"

namespace tc {
namespace {

std::string hexByte(std::uint8_t byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(byte));
  return text;
}

// The character of a refused byte as code page 866 shows it; the no-break space is named,
// since it cannot be seen.
std::string characterOf(const MessageCatalog& catalog, std::uint8_t byte) {
  if (byte == TrailerFill) return std::string(catalog[Detail::NoBreakSpace]);
  return std::string(1, static_cast<char>(byte));
}

std::string fill(std::string_view pattern, const ContentError& error,
                 const MessageCatalog& catalog) {
  std::string text;
  while (!pattern.empty()) {
    std::size_t open = pattern.find('{');
    std::size_t close = open == std::string_view::npos ? open : pattern.find('}', open);
    if (close == std::string_view::npos) {
      text += pattern;
      break;
    }
    text += pattern.substr(0, open);
    std::string_view key = pattern.substr(open + 1, close - open - 1);
    if (key == "offset") {
      text += std::to_string(error.byteOffset);
    } else if (key == "line") {
      text += std::to_string(error.line);
    } else if (key == "column") {
      text += std::to_string(error.column);
    } else if (key == "byte") {
      text += hexByte(error.byte);
    } else if (key == "char") {
      text += characterOf(catalog, error.byte);
    } else {
      text += pattern.substr(open, close - open + 1);
    }
    pattern.remove_prefix(close + 1);
  }
  return text;
}

Detail detailOf(ContentProblem problem) {
  switch (problem) {
    case ContentProblem::TooManyFields:
      return Detail::TooManyFields;
    case ContentProblem::UnstorableByte:
      return Detail::UnstorableByte;
    case ContentProblem::CellTooWide:
      return Detail::CellTooWide;
    case ContentProblem::TooManyCells:
      return Detail::TooManyCells;
    case ContentProblem::HeaderUnterminated:
      break;
  }
  return Detail::HeaderUnterminated;
}

}  // namespace

std::string describeContentError(const MessageCatalog& catalog, const ContentError& error) {
  return fill(catalog[detailOf(error.problem)], error, catalog);
}

void ConsoleRows::contentDetail(const ContentError& error) {
  catalogText(describeContentError(catalog_, error));
  lineEnd();
}

void ConsoleRows::fileDetail(const FileError& error) {
  switch (error.role) {
    case FileRole::StandardInput:
      catalogText(catalog_[Detail::StandardInput]);
      break;
    case FileRole::StandardOutput:
      catalogText(catalog_[Detail::StandardOutput]);
      break;
    case FileRole::Named:
      nativeText(escapeControls(error.path));
      break;
  }
  nativeText(": ");
  nativeText(std::strerror(error.code));
  lineEnd();
}

void ConsoleRows::outputDetail(std::string_view name) {
  if (name.empty()) {
    catalogText(catalog_[Detail::StandardOutput]);
  } else {
    nativeText(escapeControls(name));
  }
  lineEnd();
}

}  // namespace tc
