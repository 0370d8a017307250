// The driver's console: catalog rows, detail lines with their places, and the bell, written
// through the platform. Error values become the build's words here (with message_text.h).
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/message_text.h"
#include "platform/file_error.h"
#include "platform/platform.h"

namespace tc {

inline constexpr char Bell = '\a';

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

  const MessageCatalog& catalog() const { return catalog_; }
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
  // A catalog template whose placeholders are filled with native text (names, a reason),
  // each given as {key, value}; names are escaped as everywhere on the console.
  struct NativeFill {
    std::string_view key;
    std::string_view value;
  };
  void catalogWithNative(std::string_view pattern, std::initializer_list<NativeFill> fills);
  // A refusal that concerns `file`, another file than the current one (an output), with a
  // name of `detail` filled in: "FILE: error: text".
  void fileRefusal(std::string_view file, Detail detail, NativeFill name);
  void text(const DetailText& text);
  void flush();

  // The start of an error ending: the bell and the row; the caller adds the detail lines and
  // the empty line.
  void errorRow(Row row) {
    bell();
    line(row);
  }
  void contentDetail(const ContentError& error, std::optional<CodePage> utf8 = std::nullopt);
  // `textName` names the text a table is converted to, for a table byte it cannot hold.
  void encodingDetail(const EncodingError& error, CodePage page, std::string_view textName = {});
  // A line for each warning kept, those the catalog leaves empty left out, and a count of
  // the rest. `asErrors` shows them without the warning label, as the reasons of a refusal.
  // `textName` names the text a table is converted to, for the places in it.
  void warnings(const ContentWarnings& warnings, std::optional<CodePage> utf8 = std::nullopt,
                bool asErrors = false, std::string_view textName = {});
  // A file error, labelled as a refusal: "NAME: error: reason".
  void fileDetail(const FileError& error);
  // A reason of a refusal that concerns the current file as a whole: "NAME: error: text",
  // labelled as the reasons with a line or a byte are.
  void fileLine(Detail detail);
  // A note on the current file that is no reason of its own (which file it was, a hint):
  // "NAME: text".
  void fileNote(Detail detail);
  void invalidInputDetail(const InvalidInput& invalid);
  // The invalid-option detail: the argument as typed with what is wrong with it, or that
  // none was given. The detail of an unknown code page lists those there are.
  void invalidOptionDetail(const std::optional<std::string>& argument,
                           Detail reason = Detail::UnknownOption);
  // Why an output is refused, after its name: "NAME: error: text"; an empty name stands for
  // standard output.
  void outputDetail(std::string_view name, Detail detail);

 private:
  struct Piece {
    std::string text;
    TextKind kind;
  };
  void write(std::string_view text, TextKind kind);
  // Writes the place; false when there is none to write.
  bool place(const Place& where);
  void detail(const Place& where, const DetailText& text, bool warning = false);

  Platform& platform_;
  const MessageCatalog& catalog_;
  std::optional<std::string> heading_;
  std::string fileName_;  // as places show it; empty when no file is named
  std::vector<Piece> pending_;
};

}  // namespace tc
