// The driver's console: catalog rows, detail lines and the bell, written through the platform.
// Error values become the build's words here and nowhere else.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/content_error.h"
#include "convert/content_warning.h"
#include "convert/utf8_text.h"
#include "driver/input_check.h"
#include "messages/catalog.h"
#include "platform/file_error.h"
#include "platform/platform.h"

namespace tc {

inline constexpr char Bell = '\a';
inline constexpr std::string_view LineEnd = "\n";

// A detail line: catalog text, with pieces of native text where it shows a character that
// code page 866 lacks.
class DetailText {
 public:
  struct Piece {
    std::string text;
    TextKind kind;
  };
  void catalog(std::string_view text);
  void native(std::string text);
  const std::vector<Piece>& pieces() const { return pieces_; }
  std::string joined() const;

 private:
  std::vector<Piece> pieces_;
};

// A detail template with its placeholders filled in.
// With `utf8`, the text was decoded from UTF-8 to that code page: a refused byte is shown as
// the character it came from.
DetailText describeContentError(const MessageCatalog& catalog, const ContentError& error,
                                std::optional<CodePage> utf8);
DetailText describeEncodingError(const MessageCatalog& catalog, const EncodingError& error,
                                 CodePage page);
std::string describeWarning(const MessageCatalog& catalog, const ContentWarning& warning);
std::string describeInvalidInput(const MessageCatalog& catalog, const InvalidInput& invalid);
// The version line, e.g. "tessmore 1.0.0".
std::string versionLine(const MessageCatalog& catalog, std::string_view version);

class ConsoleRows {
 public:
  ConsoleRows(Platform& platform, const MessageCatalog& catalog)
      : platform_(platform), catalog_(catalog) {}

  // A line naming the file whose messages follow, written before the first of them; a file
  // that prints nothing leaves it out.
  void headingForNext(std::string name) { heading_ = std::move(name); }
  void dropHeading() { heading_.reset(); }

  void row(Row row) { catalogText(catalog_[row]); }
  // The row on a line of its own.
  void line(Row row) {
    catalogText(catalog_[row]);
    lineEnd();
  }
  void bell() { write(std::string_view(&Bell, 1), TextKind::Catalog); }
  void lineEnd() { write(LineEnd, TextKind::Catalog); }
  void catalogText(std::string_view text) { write(text, TextKind::Catalog); }
  void nativeText(std::string_view text) { write(text, TextKind::Native); }

  // An error ending: bell and row, then the detail lines, then an empty line.
  void errorRow(Row row) {
    bell();
    line(row);
  }
  void contentDetail(const ContentError& error, std::optional<CodePage> utf8 = std::nullopt);
  void encodingDetail(const EncodingError& error, CodePage page);
  // A line for each warning kept, those the catalog leaves empty left out, and a count of
  // the rest.
  void warnings(const ContentWarnings& warnings);
  void fileDetail(const FileError& error);
  void invalidInputDetail(const InvalidInput& invalid);
  // The invalid-option detail: the argument as typed, or that none was given.
  void invalidOptionDetail(const std::optional<std::string>& argument);
  // A detail line whose {name} is a file name as the user typed it.
  void namedDetail(Detail detail, std::string_view name);
  // The line naming an output; an empty name stands for standard output.
  void outputDetail(std::string_view name);

 private:
  void write(std::string_view text, TextKind kind);
  void detail(const DetailText& text);

  Platform& platform_;
  const MessageCatalog& catalog_;
  std::optional<std::string> heading_;
};

}  // namespace tc
