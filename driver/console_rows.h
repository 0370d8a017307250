// The driver's console: catalog rows, detail lines and the bell, written through the platform.
// Error values become the build's words here and nowhere else.
#pragma once

#include <string>
#include <string_view>

#include "convert/content_error.h"
#include "convert/content_warning.h"
#include "messages/catalog.h"
#include "platform/file_error.h"
#include "platform/platform.h"

namespace tc {

inline constexpr char Bell = '\a';
inline constexpr std::string_view LineEnd = "\n";

// A detail template with its placeholders filled in.
std::string describeContentError(const MessageCatalog& catalog, const ContentError& error);
std::string describeWarning(const MessageCatalog& catalog, const ContentWarning& warning);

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
  // A line for each warning kept, those the catalog leaves empty left out, and a count of
  // the rest.
  void warnings(const ContentWarnings& warnings);
  void fileDetail(const FileError& error);

 private:
  Platform& platform_;
  const MessageCatalog& catalog_;
};

}  // namespace tc
