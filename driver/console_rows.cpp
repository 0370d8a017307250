// Filling the catalog's detail templates and writing the detail lines.
#include "driver/console_rows.h"

#include <algorithm>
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

// The character of a byte as code page 866 shows it; the no-break space is named, since it
// cannot be seen, and a control byte is shown escaped, never sent to the terminal.
std::string characterOf(const MessageCatalog& catalog, std::uint8_t byte) {
  if (byte == TrailerFill) return std::string(catalog[Detail::NoBreakSpace]);
  if (byte == '\t') return "\\t";
  if (byte < 0x20 || byte == 0x7F) {
    char text[8];
    std::snprintf(text, sizeof text, "\\%03o", static_cast<unsigned>(byte));
    return text;
  }
  return std::string(1, static_cast<char>(byte));
}

// The facts a detail row can name.
struct Facts {
  std::uint64_t byteOffset = 0;
  std::uint64_t line = 0;
  std::uint64_t column = 0;
  std::uint8_t byte = 0;
  std::uint64_t count = 0;
};

std::string fill(std::string_view pattern, const Facts& error, const MessageCatalog& catalog) {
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
    } else if (key == "count") {
      text += std::to_string(error.count);
    } else {
      text += pattern.substr(open, close - open + 1);
    }
    pattern.remove_prefix(close + 1);
  }
  return text;
}

// Fills the placeholder {key} of `pattern`, wherever it stands, with `value`.
std::string fillOne(std::string_view pattern, std::string_view key, std::string_view value) {
  const std::string placeholder = "{" + std::string(key) + "}";
  std::string text(pattern);
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size()))
    text.replace(at, placeholder.size(), value);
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

Detail detailOf(ContentNotice notice) {
  switch (notice) {
    case ContentNotice::SeparatorDropped:
      return Detail::SeparatorDropped;
    case ContentNotice::TextPastLastField:
      return Detail::TextPastLastField;
    case ContentNotice::ControlInLine:
      return Detail::ControlInLine;
    case ContentNotice::ByteOrderMark:
      return Detail::ByteOrderMark;
    case ContentNotice::LooksLikeUtf8:
      return Detail::LooksLikeUtf8;
    case ContentNotice::HeaderCutShort:
      return Detail::HeaderCutShort;
    case ContentNotice::DataCutShort:
      break;
  }
  return Detail::DataCutShort;
}

}  // namespace

std::string describeContentError(const MessageCatalog& catalog, const ContentError& error) {
  return fill(catalog[detailOf(error.problem)],
              Facts{error.byteOffset, error.line, error.column, error.byte}, catalog);
}

std::string describeWarning(const MessageCatalog& catalog, const ContentWarning& warning) {
  return fill(catalog[detailOf(warning.notice)],
              Facts{warning.byteOffset, warning.line, warning.column, warning.byte}, catalog);
}

void ConsoleRows::warnings(const ContentWarnings& warnings) {
  for (const ContentWarning& warning : warnings.kept()) {
    if (catalog_[detailOf(warning.notice)].empty()) continue;
    catalogText(describeWarning(catalog_, warning));
    lineEnd();
  }
  std::uint64_t untold = warnings.count() - warnings.kept().size();
  if (untold > 0) {
    catalogText(fill(catalog_[Detail::WarningsNotShown], Facts{.count = untold}, catalog_));
    lineEnd();
  }
}

std::string describeInvalidInput(const MessageCatalog& catalog, const InvalidInput& invalid) {
  switch (invalid.reason) {
    case InvalidReason::TooSmall:
      return fillOne(catalog[Detail::InputTooSmall], "size", std::to_string(invalid.size));
    case InvalidReason::Directory:
      return std::string(catalog[Detail::InputDirectory]);
    case InvalidReason::Unsigned:
      break;
    case InvalidReason::Terminal:
      return std::string(catalog[Detail::InputTerminal]);
  }
  std::string bytes;
  for (std::uint8_t byte : invalid.signature) {
    if (!bytes.empty()) bytes += ' ';
    bytes += hexByte(byte);
  }
  return fillOne(catalog[Detail::InputUnsigned], "bytes", bytes);
}

std::string versionLine(const MessageCatalog& catalog, std::string_view version) {
  return fillOne(catalog[Detail::Version], "version", version);
}

void ConsoleRows::write(std::string_view text, TextKind kind) {
  if (heading_) {
    std::string heading = std::move(*heading_);
    heading_.reset();
    platform_.writeConsole(escapeControls(heading), TextKind::Native);
    platform_.writeConsole(LineEnd, TextKind::Catalog);
  }
  platform_.writeConsole(text, kind);
}

void ConsoleRows::invalidInputDetail(const InvalidInput& invalid) {
  catalogText(describeInvalidInput(catalog_, invalid));
  lineEnd();
}

void ConsoleRows::invalidOptionDetail(const std::optional<std::string>& argument) {
  if (!argument) {
    catalogText(catalog_[Detail::MissingOption]);
    lineEnd();
    return;
  }
  // The argument is the user's text, not the catalog's: it is written as names are.
  constexpr std::string_view Placeholder = "{name}";
  std::string_view pattern = catalog_[Detail::UnknownOption];
  std::size_t at = pattern.find(Placeholder);
  if (at == std::string_view::npos) at = pattern.size();
  catalogText(pattern.substr(0, at));
  nativeText(escapeControls(*argument));
  catalogText(pattern.substr(std::min(pattern.size(), at + Placeholder.size())));
  lineEnd();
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
