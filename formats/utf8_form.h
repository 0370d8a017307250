// The UTF-8 form of a character: what every text written in UTF-8 is made of, the tables'
// texts under --utf8 and the messages on a UTF-8 console alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/code_pages.h"

namespace tc {

inline constexpr std::size_t MaxUtf8Length = 4;

// Writes the UTF-8 form of `point` (below 0x110000) to `out`; returns its length.
constexpr std::size_t encodeUtf8(char32_t point, std::uint8_t* out) {
  if (point < 0x80) {
    out[0] = static_cast<std::uint8_t>(point);
    return 1;
  }
  if (point < 0x800) {
    out[0] = static_cast<std::uint8_t>(0xC0 | (point >> 6));
    out[1] = static_cast<std::uint8_t>(0x80 | (point & 0x3F));
    return 2;
  }
  if (point < 0x10000) {
    out[0] = static_cast<std::uint8_t>(0xE0 | (point >> 12));
    out[1] = static_cast<std::uint8_t>(0x80 | ((point >> 6) & 0x3F));
    out[2] = static_cast<std::uint8_t>(0x80 | (point & 0x3F));
    return 3;
  }
  out[0] = static_cast<std::uint8_t>(0xF0 | (point >> 18));
  out[1] = static_cast<std::uint8_t>(0x80 | ((point >> 12) & 0x3F));
  out[2] = static_cast<std::uint8_t>(0x80 | ((point >> 6) & 0x3F));
  out[3] = static_cast<std::uint8_t>(0x80 | (point & 0x3F));
  return 4;
}

// Appends the UTF-8 form of `bytes`, a text in code page `page` (each byte with a character).
inline void appendAsUtf8(CodePage page, std::string_view bytes, std::string& utf8) {
  std::uint8_t form[MaxUtf8Length];
  for (char byte : bytes)
    utf8.append(reinterpret_cast<const char*>(form),
                encodeUtf8(toUnicode(page, static_cast<std::uint8_t>(byte)), form));
}

// The same for code page 866, the catalogs' code page, as a UTF-8 console shows them.
inline void appendCp866AsUtf8(std::string_view cp866, std::string& utf8) {
  appendAsUtf8(CodePage::Cp866, cp866, utf8);
}

}  // namespace tc
