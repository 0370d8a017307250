// Filling the catalog's detail templates: the facts of an error or a warning in the build's words.
#include "driver/message_text.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "driver/console_text.h"
#include "formats/table_format.h"

namespace tc {
namespace {

// Two digits at least and in capitals: 10 gives "0x0A". The longest result, "0xFF", takes five
// chars with its terminator, so the buffer has room to spare.
std::string hexByte(std::uint8_t byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(byte));
  return text;
}

// Padded to four digits, longer when the value needs it: 0xA0 gives "U+00A0", 0x1F600 gives
// "U+1F600". Even eight digits fit, with the prefix and the terminator, in 11 of the 16 chars.
std::string codePointName(char32_t point) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(point));
  return text;
}

// The character of a byte as code page 866 shows it; the no-break space is named, since it
// cannot be seen, and a control byte is shown escaped, never sent to the terminal.
std::string characterOf(const MessageCatalog& catalog, std::uint8_t byte) {
  if (byte == TrailerFill) return std::string(catalog[Detail::NoBreakSpace]);
  const char character = static_cast<char>(byte);
  return escapeControls(std::string_view(&character, 1));
}

constexpr char32_t NoBreakSpace = 0x00A0;

// Characters that show nothing, or act on the terminal, get no glyph beside their number.
bool invisible(char32_t point) {
  // Controls, the soft hyphen, special spaces, direction marks, variation selectors, the byte
  // order mark and tags. 0xA0 lies just past the second range, so the no-break space still reaches
  // appendGlyph, which writes its name instead of a blank.
  return point < 0x20 || (point >= 0x7F && point < 0xA0) || point == 0xAD ||
         (point >= 0x2000 && point <= 0x200F) || (point >= 0x2028 && point <= 0x202F) ||
         (point >= 0x205F && point <= 0x206F) || (point >= 0xFE00 && point <= 0xFE0F) ||
         point == 0xFEFF || (point >= 0xFFF9 && point <= 0xFFFB) ||
         (point >= 0xE0000 && point <= 0xE0FFF);
}

// The glyph in catalog text where code page 866 has it, so that every console shows it;
// else as UTF-8, the way the text holds it. The no-break space is named.
void appendGlyph(DetailText& text, const MessageCatalog& catalog, char32_t point) {
  // Tested before the code page lookup: code page 866 has a no-break space of its own, and the
  // lookup would put that unseen byte into the text.
  if (point == NoBreakSpace) {
    text.catalog(catalog[Detail::NoBreakSpace]);
  } else if (std::optional<std::uint8_t> byte = codePageByte(CodePage::Cp866, point)) {
    text.catalog(std::string(1, static_cast<char>(*byte)));
  } else {
    // encodeUtf8 reports the length and the buffer gets no terminator here, so the string is built
    // from pointer and length.
    std::uint8_t utf8[MaxUtf8Length];
    std::size_t length = encodeUtf8(point, utf8);
    text.native(std::string(reinterpret_cast<const char*>(utf8), length));
  }
}

// "U+2116 (№)".
void appendCharacter(DetailText& text, const MessageCatalog& catalog, char32_t point) {
  text.catalog(codePointName(point));
  // Only the number is left for these: 0x200B gives "U+200B", with no empty brackets after it.
  if (invisible(point)) return;
  text.catalog(" (");
  appendGlyph(text, catalog, point);
  text.catalog(")");
}

// The facts a template may name, filled in as its placeholders are met.
struct Facts {
  // The describe functions fill this struct by position: catalog, offset, line, column, byte.
  // Those five must keep their order, since swapping two of the same type would still compile and
  // show the wrong numbers.
  const MessageCatalog& catalog;
  std::uint64_t offset = 0;
  std::uint64_t line = 0;
  std::uint64_t column = 0;
  std::uint8_t byte = 0;
  char32_t character = 0;
  // Borrowed from the error being described, as the name views below are. The error must live
  // until fill returns; the text fill builds holds copies.
  const std::uint8_t* sequence = nullptr;
  std::size_t sequenceLength = 0;
  CodePage page = CodePage::Cp866;
  std::uint64_t count = 0;
  std::uint64_t expected = 0;
  std::uint64_t field = 0;
  // Names from a table, in its code page, or decoded from UTF-8 over `namesPage`.
  std::string_view name{};
  std::string_view expectedName{};
  std::optional<CodePage> namesPage{};
  std::optional<CodePage> utf8 = std::nullopt;  // the text's code page, when it was UTF-8
};

// A name of the table: code page 866 bytes are catalog text; those of another page are
// shown as their characters. Control bytes are escaped.
void appendTableText(DetailText& text, std::string_view bytes, std::optional<CodePage> page) {
  // No page means that the text was not decoded from UTF-8, so its bytes are taken as code page
  // 866 and need no conversion.
  if (!page || *page == CodePage::Cp866) {
    text.catalog(escapeControls(bytes));
    return;
  }
  std::string utf8;
  appendAsUtf8(*page, bytes, utf8);
  text.native(escapeControls(utf8));
}

// Walks the pattern once from left to right: the text before a placeholder is copied, the key is
// looked up among the facts, and the rest becomes the new pattern. Inserted values are never
// searched, so a table name that itself contains "{line}" is shown as it stands. An empty pattern
// gives a text without pieces.
DetailText fill(std::string_view pattern, const Facts& facts) {
  DetailText text;
  while (!pattern.empty()) {
    std::size_t open = pattern.find('{');
    // Without an opening brace `close` takes npos too, so the one test below covers both a pattern
    // with no placeholder left and a brace that is never closed. Either way the remainder is
    // copied as it is.
    std::size_t close = open == std::string_view::npos ? open : pattern.find('}', open);
    if (close == std::string_view::npos) {
      text.catalog(pattern);
      break;
    }
    text.catalog(pattern.substr(0, open));
    // For "Line {line}" the braces are at 5 and 10, so the key is the 4 characters from position
    // 6.
    std::string_view key = pattern.substr(open + 1, close - open - 1);
    if (key == "offset") {
      text.catalog(std::to_string(facts.offset));
    } else if (key == "line") {
      text.catalog(std::to_string(facts.line));
    } else if (key == "column") {
      text.catalog(std::to_string(facts.column));
    } else if (key == "byte") {
      text.catalog(hexByte(facts.byte));
    } else if (key == "char") {
      text.catalog(characterOf(facts.catalog, facts.byte));
    } else if (key == "glyph") {
      // A byte of the text as its reader sees it: the character of a UTF-8 text, or the
      // code page byte with its value.
      if (facts.utf8) {
        // The byte is the character's value in the target code page, so looking it up in that same
        // page gives back the character the text had.
        appendCharacter(text, facts.catalog, toUnicode(*facts.utf8, facts.byte));
      } else {
        text.catalog(characterOf(facts.catalog, facts.byte));
        text.catalog(" (" + hexByte(facts.byte) + ")");
      }
    } else if (key == "character") {
      appendCharacter(text, facts.catalog, facts.character);
    } else if (key == "bytes") {
      for (std::size_t i = 0; i < facts.sequenceLength; ++i) {
        if (i > 0) text.catalog(" ");
        text.catalog(hexByte(facts.sequence[i]));
      }
    } else if (key == "codepage") {
      text.catalog(std::to_string(codePageNumber(facts.page)));
    } else if (key == "count") {
      text.catalog(std::to_string(facts.count));
    } else if (key == "expected") {
      text.catalog(std::to_string(facts.expected));
    } else if (key == "field") {
      text.catalog(std::to_string(facts.field));
    } else if (key == "name") {
      appendTableText(text, facts.name, facts.namesPage);
    } else if (key == "expectedname") {
      appendTableText(text, facts.expectedName, facts.namesPage);
    } else {
      // An unknown key stays in the text with its braces, so a misspelt placeholder shows up in
      // the message rather than vanishing.
      text.catalog(pattern.substr(open, close - open + 1));
    }
    // At least the two braces are removed in each pass, so the loop ends. The removed part is only
    // skipped, not freed, as the pattern is a view.
    pattern.remove_prefix(close + 1);
  }
  return text;
}

// Pairs each problem with its template. There is no default label, so a compiler that checks
// switches can point out a new enumerator. The last case leaves the switch to share the final
// return, which also serves a value outside the enumeration.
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
    case ContentProblem::ValueTooWide:
      return Detail::ValueTooWide;
    case ContentProblem::FieldBeyondHeader:
      return Detail::FieldBeyondHeader;
    case ContentProblem::ControlInCsv:
      return Detail::ControlInCsv;
    case ContentProblem::HeaderTooLong:
      return Detail::HeaderTooLong;
    case ContentProblem::LineTooLong:
      return Detail::LineTooLong;
    case ContentProblem::BarInName:
      return Detail::BarInName;
    case ContentProblem::UnclosedQuote:
      return Detail::UnclosedQuote;
    case ContentProblem::NoHeaderRow:
      return Detail::NoHeaderRow;
    case ContentProblem::ValueTooLong:
      return Detail::ValueTooLong;
    case ContentProblem::NameDiffers:
      return Detail::NameDiffers;
    case ContentProblem::FieldCountDiffers:
      return Detail::FieldCountDiffers;
    case ContentProblem::HeaderUnterminated:
      break;
  }
  return Detail::HeaderUnterminated;
}

// Built like the overload for problems. isTold and describeWarning both go through it, so the
// template tested for being empty is the very one that is filled.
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
    case ContentNotice::ControlInHeader:
      return Detail::ControlInHeader;
    case ContentNotice::ControlEndsHeader:
      return Detail::ControlEndsHeader;
    case ContentNotice::TextCannotHoldByte:
      return Detail::TextCannotHoldByte;
    case ContentNotice::DataCutShort:
      break;
  }
  return Detail::DataCutShort;
}

std::string codePageNumbers() {
  std::string list;
  for (CodePage page : AllCodePages) {
    if (!list.empty()) list += ", ";
    list += std::to_string(codePageNumber(page));
  }
  return list;
}

}  // namespace

// Warnings carry no names or counts, so a template for them can use the position, {byte}, {char}
// and {glyph}; other known placeholders would show the defaults of Facts.
DetailText describeWarning(const MessageCatalog& catalog, const ContentWarning& warning,
                           std::optional<CodePage> utf8) {
  Facts facts{catalog, warning.byteOffset, warning.line, warning.column, warning.byte};
  facts.utf8 = utf8;
  return fill(catalog[detailOf(warning.notice)], facts);
}

// Too many fields is the one problem placed by its byte offset, with line and column left at 0.
// The others get a line and column and carry the offset along.
Place placeOf(const ContentError& error) {
  if (error.problem == ContentProblem::TooManyFields)
    return Place{Place::Kind::ByteOffset, 0, 0, error.byteOffset};
  return Place{Place::Kind::TextPosition, error.line, error.column, error.byteOffset};
}

// Notices of data cut short point to a byte, a suspected UTF-8 text concerns the whole file and
// keeps the default Place, and the rest point into the text. With no default label, a new notice
// has to be given its kind of place here.
Place placeOf(const ContentWarning& warning) {
  switch (warning.notice) {
    case ContentNotice::HeaderCutShort:
    case ContentNotice::DataCutShort:
      return Place{Place::Kind::ByteOffset, 0, 0, warning.byteOffset};
    case ContentNotice::LooksLikeUtf8:
      return Place{};
    case ContentNotice::SeparatorDropped:
    case ContentNotice::TextPastLastField:
    case ContentNotice::ControlInLine:
    case ContentNotice::ControlInHeader:
    case ContentNotice::ControlEndsHeader:
    case ContentNotice::TextCannotHoldByte:
    case ContentNotice::ByteOrderMark:
      break;
  }
  return Place{Place::Kind::TextPosition, warning.line, warning.column, warning.byteOffset};
}

// Unlike fill, this handles one key and returns a plain string, leaving other placeholders for a
// later step. The search resumes after the inserted value: a value that contained its own
// placeholder would otherwise be replaced without end.
std::string fillPlaceholder(std::string_view pattern, std::string_view key,
                            std::string_view value) {
  std::string placeholder;
  placeholder.reserve(key.size() + 2);
  placeholder.append(1, '{').append(key).append(1, '}');
  std::string text(pattern);
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size()))
    text.replace(at, placeholder.size(), value);
  return text;
}

// The reasons with a ready sentence return from the switch. Unsigned leaves it, because its
// message first needs the signature bytes put together below, in a form such as "0x41 0x42".
std::string describeInvalidInput(const MessageCatalog& catalog, const InvalidInput& invalid) {
  switch (invalid.reason) {
    case InvalidReason::TooSmall:
      return fillPlaceholder(catalog[Detail::InputTooSmall], "size", std::to_string(invalid.size));
    case InvalidReason::Directory:
      return std::string(catalog[Detail::InputDirectory]);
    case InvalidReason::Unsigned:
      break;
    case InvalidReason::Terminal:
      return std::string(catalog[Detail::InputTerminal]);
    case InvalidReason::DatabaseFile:
      return std::string(catalog[Detail::DatabaseGivenAsText]);
    case InvalidReason::PatternFile:
      return std::string(catalog[Detail::PatternGivenAsText]);
  }
  std::string bytes;
  for (std::uint8_t byte : invalid.signature) {
    if (!bytes.empty()) bytes += ' ';
    bytes += hexByte(byte);
  }
  return fillPlaceholder(catalog[Detail::InputUnsigned], "bytes", bytes);
}

std::string versionLine(const MessageCatalog& catalog, std::string_view version) {
  return fillPlaceholder(catalog[Detail::Version], "version", version);
}

DetailText codePageLines(const MessageCatalog& catalog) {
  // Holds the count of region rows to the count of code pages. The order is not checked by it: the
  // rows must follow the values of CodePage, because the lookup below adds the page's value to the
  // first row.
  static_assert(static_cast<std::size_t>(Detail::Region1125) -
                        static_cast<std::size_t>(Detail::Region437) + 1 ==
                    CodePageCount,
                "a region row for each code page, in their order");
  constexpr std::size_t RegionWidth = 36;
  DetailText text;
  for (CodePage page : AllCodePages) {
    std::string number = std::to_string(codePageNumber(page));
    // Pads the number to six columns: "866" gets three spaces, "1125" two. A number of more than
    // six digits would make the unsigned subtraction wrap.
    text.catalog("  " + number + std::string(6 - number.size(), ' '));
    const std::string_view region = catalog[static_cast<Detail>(
        static_cast<std::size_t>(Detail::Region437) + static_cast<std::size_t>(page))];
    text.catalog(region);
    // Fills the region column to 36 and leaves at least one space: a name of 10 bytes gets 26, one
    // of 35 or more gets a single space, so it never touches the characters after it.
    text.catalog(std::string(RegionWidth - std::min(RegionWidth - 1, region.size()), ' '));
    // The counter is an int because the last marker is 0xFF: an eight-bit counter would wrap to 0
    // after it and the loop would not end.
    for (int byte = RecordMark; byte <= TrailerFill; ++byte) {
      if (byte != RecordMark) text.catalog(" ");
      appendGlyph(text, catalog, toUnicode(page, static_cast<std::uint8_t>(byte)));
    }
    text.catalog(LineEnd);
  }
  return text;
}

// Catalog text joins the last piece when that is catalog text too, so the many small calls of fill
// make one piece up to the next native text.
void DetailText::catalog(std::string_view text) {
  if (pieces_.empty() || pieces_.back().kind != TextKind::Catalog)
    pieces_.push_back({std::string(), TextKind::Catalog});
  pieces_.back().text += text;
}

// Always starts a piece of its own, even after another native one; only catalog text is merged.
void DetailText::native(std::string text) {
  pieces_.push_back({std::move(text), TextKind::Native});
}

// Goes through catalog and native so that the joining rule holds across the seam as well. `other`
// must be another object, since adding pieces can move the ones being walked.
void DetailText::append(const DetailText& other) {
  for (const Piece& piece : other.pieces_)
    piece.kind == TextKind::Catalog ? catalog(piece.text) : native(piece.text);
}

// The kinds are lost here: when both occur, the result holds code page 866 bytes and native text
// side by side.
std::string DetailText::joined() const {
  std::string text;
  for (const Piece& piece : pieces_) text += piece.text;
  return text;
}

// Copies the facts of the error into Facts and picks the template by the problem. `utf8` has two
// uses: it is the page in which the names are read, and it selects the wording about a character
// instead of a byte.
DetailText describeContentError(const MessageCatalog& catalog, const ContentError& error,
                                std::optional<CodePage> utf8) {
  Facts facts{catalog, error.byteOffset, error.line, error.column, error.byte};
  facts.count = error.count;
  facts.expected = error.expected;
  facts.field = error.field;
  facts.name = error.name;
  facts.expectedName = error.expectedName;
  facts.namesPage = utf8;
  if (utf8 && error.problem == ContentProblem::UnstorableByte) {
    // The byte came from a character of the UTF-8 text: that is what the user sees.
    facts.character = toUnicode(*utf8, error.byte);
    return fill(catalog[Detail::UnstorableCharacter], facts);
  }
  return fill(catalog[detailOf(error.problem)], facts);
}

// The byte is left at 0, as an encoding error is told by its character or its sequence of bytes.
// `page` is the target code page, which fills {codepage}.
DetailText describeEncodingError(const MessageCatalog& catalog, const EncodingError& error,
                                 CodePage page) {
  Facts facts{catalog, error.offset, error.line, error.column};
  facts.character = error.character;
  facts.sequence = error.sequence.data();
  facts.sequenceLength = error.sequenceLength;
  facts.page = page;
  switch (error.problem) {
    case EncodingProblem::InvalidUtf8:
      return fill(catalog[Detail::InvalidUtf8], facts);
    case EncodingProblem::NotInCodePage:
      break;
    case EncodingProblem::NoCharacter:
      return fill(catalog[Detail::NoCharacter], facts);
  }
  return fill(catalog[Detail::NotInCodePage], facts);
}

bool isTold(const MessageCatalog& catalog, const ContentWarning& warning) {
  return !catalog[detailOf(warning.notice)].empty();
}

// Only the count is set; a position placeholder in this template would print 0.
DetailText describeWarningsNotShown(const MessageCatalog& catalog, std::uint64_t count) {
  Facts facts{catalog};
  facts.count = count;
  return fill(catalog[Detail::WarningsNotShown], facts);
}

DetailText describeInvalidOption(const MessageCatalog& catalog, const std::string& argument,
                                 Detail reason) {
  DetailText text;
  // The list goes in first and the user's argument last. In the other order an argument containing
  // "{list}" would itself be filled in.
  appendWithUserText(text, fillPlaceholder(catalog[reason], "list", codePageNumbers()), "{name}",
                     argument);
  return text;
}

// `placeholder` is given with its braces, unlike the key of fillPlaceholder, and must not be
// empty: an empty one would be found at the start each time and the loop would not end. Only the
// shrinking pattern is searched, so user text that looks like a placeholder is left alone.
void appendWithUserText(DetailText& text, std::string_view pattern, std::string_view placeholder,
                        std::string_view user) {
  for (std::size_t at = pattern.find(placeholder); at != std::string_view::npos;
       at = pattern.find(placeholder)) {
    text.catalog(pattern.substr(0, at));
    text.native(escapeControls(user));
    pattern.remove_prefix(at + placeholder.size());
  }
  // What follows the last placeholder, or the whole pattern when it has none.
  text.catalog(pattern);
}

}  // namespace tc
