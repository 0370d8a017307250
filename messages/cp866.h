// Code page 866, the DOS Cyrillic code page: the Russian catalog is stored in it, and the
// console shows it as UTF-8 on a UTF-8 terminal. Bytes below 0x80 are ASCII.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tc {

// Unicode code points of the bytes 0x80 to 0xFF.
inline constexpr std::array<char32_t, 128> Cp866HighHalf = {
    // 0x80-0x9F: А to Я
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B,
    0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    // 0xA0-0xAF: а to п
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F,
    // 0xB0-0xDF: shades, box drawing and blocks
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // 0xE0-0xEF: р to я
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B,
    0x044C, 0x044D, 0x044E, 0x044F,
    // 0xF0-0xFF: Ё ё Є є Ї ї Ў ў ° ∙ · √ № ¤ ■ no-break space
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x2116, 0x00A4, 0x25A0, 0x00A0};

inline constexpr char32_t cp866ToUnicode(std::uint8_t byte) {
  return byte < 0x80 ? char32_t{byte} : Cp866HighHalf[byte - 0x80u];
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
  for (std::size_t i = 0; i < Cp866HighHalf.size(); ++i)
    if (Cp866HighHalf[i] == point) return static_cast<char>(0x80 + i);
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
