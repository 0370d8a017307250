// The catalog's words for the facts of a message: detail templates filled in, the places
// messages point to, the code page list and the version line. Pure text; the console writes it.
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

namespace tc {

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
  // The file the place is in, when it is not the one being told of: the text of a
  // conversion that was refused before it was written.
  std::string_view file{};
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
// Whether the catalog has words for the warning: a warning it leaves empty is not told.
bool isTold(const MessageCatalog& catalog, const ContentWarning& warning);
// The count of warnings kept back.
DetailText describeWarningsNotShown(const MessageCatalog& catalog, std::uint64_t count);
// `pattern` with each `placeholder` in it standing for `user`, the user's text rather than the
// catalog's: written as names are, its control bytes escaped.
void appendWithUserText(DetailText& text, std::string_view pattern, std::string_view placeholder,
                        std::string_view user);

// An argument that is no option, as typed, with what is wrong with it: `reason`'s template
// over {name}, and {list} the code pages there are.
DetailText describeInvalidOption(const MessageCatalog& catalog, const std::string& argument,
                                 Detail reason);

}  // namespace tc
