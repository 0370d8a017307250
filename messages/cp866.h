// Code page 866, the DOS Cyrillic code page: the Russian catalog is stored in it, made so at
// compile time from UTF-8 literals. Its table is in formats/code_pages.h, and its UTF-8 form
// for a UTF-8 console in formats/utf8_form.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/code_pages.h"
#include "formats/utf8_form.h"

namespace tc {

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
