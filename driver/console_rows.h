// The driver's console: catalog rows, detail lines and the bell, written through the platform.
// Error values become the build's words here and nowhere else.
#pragma once

#include <cstdint>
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
  void append(const DetailText& other);
  const std::vector<Piece>& pieces() const { return pieces_; }
  std::string joined() const;

 private:
  std::vector<Piece> pieces_;
};

// Where a message points: a line and column of a text, a byte of a binary file, or the file
// as a whole. Written before the message as compilers write it ("T.TXT:3:16: "), so that
// editors and log viewers can jump there.
struct Place {
  enum class Kind { File, TextPosition, ByteOffset };
  Kind kind = Kind::File;
  std::uint64_t line = 0;
  std::uint64_t column = 0;
  std::uint64_t offset = 0;
};

// A detail template with its placeholders filled in, without the place.
// With `utf8`, the text was decoded from UTF-8 to that code page: a byte is shown as the
// character it came from.
DetailText describeContentError(const MessageCatalog& catalog, const ContentError& error,
                                std::optional<CodePage> utf8);
DetailText describeEncodingError(const MessageCatalog& catalog, const EncodingError& error,
                                 CodePage page);
DetailText describeWarning(const MessageCatalog& catalog, const ContentWarning& warning,
                           std::optional<CodePage> utf8);
Place placeOf(const ContentError& error);
Place placeOf(const ContentWarning& warning);
// Fills the placeholder {key} of `pattern`, wherever it stands, with `value`.
std::string fillPlaceholder(std::string_view pattern, std::string_view key, std::string_view value);
std::string describeInvalidInput(const MessageCatalog& catalog, const InvalidInput& invalid);
// The code pages of --utf8=CP, a line each: the number, the region it serves and the
// characters of the marker bytes 0xFA to 0xFF, which a table in it cannot hold.
DetailText codePageLines(const MessageCatalog& catalog);
// The version line, e.g. "tessmore 1.0.0".
std::string versionLine(const MessageCatalog& catalog, std::string_view version);

// The console of a run. Text is gathered and sent by flush() in one write, a message with its
// detail lines together; whoever writes a group of lines flushes it.
class ConsoleRows {
 public:
  ConsoleRows(Platform& platform, const MessageCatalog& catalog)
      : platform_(platform), catalog_(catalog) {}
  ~ConsoleRows() { flush(); }
  ConsoleRows(const ConsoleRows&) = delete;
  ConsoleRows& operator=(const ConsoleRows&) = delete;

  // The file whose messages follow: places name it. With `heading`, a line naming it is
  // written before the first of them; a file that prints nothing leaves it out.
  void startFile(std::string name, bool heading);
  void endFile();
  // Places name this file from now on, the heading left as it is: another file read for the
  // current one, while it is told of.
  void nameFile(std::string_view name);

  void row(Row row) { catalogText(catalog_[row]); }
  // The row on a line of its own.
  void line(Row row) {
    catalogText(catalog_[row]);
    lineEnd();
  }
  // The bell sounds on a terminal; in a log or a pipe it would only be a stray byte.
  void bell() {
    if (platform_.consoleIsTerminal()) write(std::string_view(&Bell, 1), TextKind::Catalog);
  }
  void lineEnd() { write(LineEnd, TextKind::Catalog); }
  void catalogText(std::string_view text) { write(text, TextKind::Catalog); }
  void nativeText(std::string_view text) { write(text, TextKind::Native); }
  // A catalog template whose placeholder {key} is filled with native text (a name, a reason).
  void catalogWithNative(std::string_view pattern, std::string_view key, std::string_view value);
  void text(const DetailText& text);
  void flush();

  // The start of an error ending: the bell and the row; the caller adds the detail lines and
  // the empty line.
  void errorRow(Row row) {
    bell();
    line(row);
  }
  void contentDetail(const ContentError& error, std::optional<CodePage> utf8 = std::nullopt);
  void encodingDetail(const EncodingError& error, CodePage page);
  // A line for each warning kept, those the catalog leaves empty left out, and a count of
  // the rest. `asErrors` shows them without the warning label, as the reasons of a refusal.
  void warnings(const ContentWarnings& warnings, std::optional<CodePage> utf8 = std::nullopt,
                bool asErrors = false);
  void fileDetail(const FileError& error);
  // A detail of the current file as a whole: "NAME: text".
  void fileLine(Detail detail);
  void invalidInputDetail(const InvalidInput& invalid);
  // The invalid-option detail: the argument as typed, or that none was given; for
  // `unknownCodePage`, the code pages there are.
  void invalidOptionDetail(const std::optional<std::string>& argument,
                           bool unknownCodePage = false);
  // The line naming an output; an empty name stands for standard output.
  void outputDetail(std::string_view name);

 private:
  struct Piece {
    std::string text;
    TextKind kind;
  };
  void write(std::string_view text, TextKind kind);
  void place(const Place& where);
  void detail(const Place& where, const DetailText& text, bool warning = false);

  Platform& platform_;
  const MessageCatalog& catalog_;
  std::optional<std::string> heading_;
  std::string fileName_;  // as places show it; empty when no file is named
  std::vector<Piece> pending_;
};

}  // namespace tc
