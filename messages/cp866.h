// Code page 866, the DOS Cyrillic code page: the Russian catalog is stored in it, and the
// console shows it as UTF-8 on a UTF-8 terminal. The table itself is in formats/code_pages.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/code_pages.h"

namespace tc {

inline constexpr char32_t cp866ToUnicode(std::uint8_t byte) {
  return toUnicode(CodePage::Cp866, byte);
}

// Appends the UTF-8 form of code page 866 text.
void appendCp866AsUtf8(std::string_view cp866, std::string& utf8);

// A compile-time code page 866 string made from a UTF-8 literal, so that the Russian catalog
// can be written readably and still be stored as code page 866 bytes.
template <std::size_t Capacity>
struct Cp866Text {
  std::array<char, Capacity> bytes{};
  std::size_t size = 0;
  constexpr std::string_view view() const { return {bytes.data(), size}; }
};

namespace detail {
inline constexpr char unicodeToCp866(char32_t point) {
  if (point < 0x80) return static_cast<char>(point);
  const CodePageHalf& high = highHalf(CodePage::Cp866);
  for (std::size_t i = 0; i < high.size(); ++i)
    if (high[i] == point) return static_cast<char>(0x80 + i);
  throw "character has no code page 866 byte";  // stops the compilation
}
}  // namespace detail

template <std::size_t N>
consteval Cp866Text<N> cp866(const char (&utf8)[N]) {
  Cp866Text<N> text;
  for (std::size_t i = 0; i + 1 < N;) {
    auto lead = static_cast<unsigned char>(utf8[i]);
    char32_t point = 0;
    std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    point = length == 1   ? lead
            : length == 2 ? (lead & 0x1F)
            : length == 3 ? (lead & 0x0F)
                          : (lead & 0x07);
    for (std::size_t k = 1; k < length; ++k)
      point = (point << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    text.bytes[text.size++] = detail::unicodeToCp866(point);
    i += length;
  }
  return text;
}

}  // namespace tc
