// The driver's console: catalog rows, detail lines and the bell, written through the platform.
// Error values become the build's words here and nowhere else.
#pragma once

#include <string>
#include <string_view>

#include "convert/content_error.h"
#include "messages/catalog.h"
#include "platform/file_error.h"
#include "platform/platform.h"

namespace tc {

inline constexpr char Bell = '\a';
inline constexpr std::string_view LineEnd = "\n";

// A detail template with its placeholders filled in.
std::string describeContentError(const MessageCatalog& catalog, const ContentError& error);

class ConsoleRows {
 public:
  ConsoleRows(Platform& platform, const MessageCatalog& catalog)
      : platform_(platform), catalog_(catalog) {}

  void row(Row row) { catalogText(catalog_[row]); }
  // The row on a line of its own.
  void line(Row row) {
    catalogText(catalog_[row]);
    lineEnd();
  }
  void bell() { platform_.writeConsole(std::string_view(&Bell, 1), TextKind::Catalog); }
  void lineEnd() { platform_.writeConsole(LineEnd, TextKind::Catalog); }
  void catalogText(std::string_view text) { platform_.writeConsole(text, TextKind::Catalog); }
  void nativeText(std::string_view text) { platform_.writeConsole(text, TextKind::Native); }

  // An error ending: bell and row, then the detail lines, then an empty line.
  void errorRow(Row row) {
    bell();
    line(row);
  }
  void contentDetail(const ContentError& error);
  void fileDetail(const FileError& error);
  // The line naming an output; an empty name stands for standard output.
  void outputDetail(std::string_view name);

 private:
  Platform& platform_;
  const MessageCatalog& catalog_;
};

}  // namespace tc
