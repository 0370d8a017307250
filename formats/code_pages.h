// The DOS code pages a table's text may be in, as the Unicode characters of their bytes.
// Bytes below 0x80 are ASCII in all of them; the bytes above are in code_page_tables.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "formats/code_page_tables.h"

namespace tc {

// In the order of CodePageTables.
enum class CodePage {
  Cp437,
  Cp737,
  Cp775,
  Cp850,
  Cp852,
  Cp855,
  Cp857,
  Cp860,
  Cp861,
  Cp862,
  Cp863,
  Cp865,
  Cp866,
  Cp869,
  Cp1125,
};

inline constexpr std::size_t CodePageCount = CodePageTables.size();

inline constexpr std::array<CodePage, CodePageCount> AllCodePages = {
    CodePage::Cp437, CodePage::Cp737, CodePage::Cp775, CodePage::Cp850, CodePage::Cp852,
    CodePage::Cp855, CodePage::Cp857, CodePage::Cp860, CodePage::Cp861, CodePage::Cp862,
    CodePage::Cp863, CodePage::Cp865, CodePage::Cp866, CodePage::Cp869, CodePage::Cp1125};

// The tables ascend by number, as the enumeration does.
consteval bool tablesAscend() {
  for (std::size_t i = 1; i < CodePageTables.size(); ++i)
    if (CodePageTables[i - 1].number >= CodePageTables[i].number) return false;
  return true;
}
static_assert(tablesAscend() && static_cast<std::size_t>(CodePage::Cp1125) + 1 == CodePageCount &&
              CodePageTables[static_cast<std::size_t>(CodePage::Cp866)].number == 866 &&
              CodePageTables[static_cast<std::size_t>(CodePage::Cp1125)].number == 1125);

using CodePageHalf = std::array<char32_t, 128>;

// Unicode code points of the bytes 0x80 to 0xFF; 0 for a byte without a character.
inline constexpr const CodePageHalf& highHalf(CodePage page) {
  return CodePageTables[static_cast<std::size_t>(page)].high;
}

// The character of `byte`, 0 when the page has none (no byte below 0x80 is such a byte).
inline constexpr char32_t toUnicode(CodePage page, std::uint8_t byte) {
  return byte < 0x80 ? char32_t{byte} : highHalf(page)[byte - 0x80u];
}

// The character of a byte of code page 866, the page of the Russian catalog.
inline constexpr char32_t cp866ToUnicode(std::uint8_t byte) {
  return toUnicode(CodePage::Cp866, byte);
}

// The number users know the code page by.
inline constexpr int codePageNumber(CodePage page) {
  return CodePageTables[static_cast<std::size_t>(page)].number;
}

}  // namespace tc
