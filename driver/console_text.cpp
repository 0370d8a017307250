// Escaping of control characters for the console.
#include "driver/console_text.h"

#include <cstddef>

namespace tc {
namespace {

constexpr unsigned char Delete = 0x7F;
constexpr unsigned char RawCsi = 0x9B;
constexpr unsigned char C1Lead = 0xC2;  // UTF-8 lead byte of U+0080 to U+00BF
constexpr unsigned char C1First = 0x80;
constexpr unsigned char C1Last = 0x9F;

// The bytes of the UTF-8 character at the start of `text`, or 0 when none starts there
// (ASCII is one byte; a lead byte must have its continuation bytes and give the shortest
// form of a code point up to U+10FFFF).
std::size_t utf8Length(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  char32_t point = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    point = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    point = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return 0;
    point = point << 6 | (next & 0x3F);
  }
  static constexpr char32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (point < Least[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
  return length;
}

bool isC1Control(std::string_view character) {
  return character.size() == 2 && static_cast<unsigned char>(character[0]) == C1Lead &&
         static_cast<unsigned char>(character[1]) >= C1First &&
         static_cast<unsigned char>(character[1]) <= C1Last;
}

// The embeddings and overrides U+202A to U+202E and the isolates U+2066 to U+2069, which
// turn the text after them around on the screen.
bool isBidiControl(std::string_view character) {
  if (character.size() != 3 || static_cast<unsigned char>(character[0]) != 0xE2) return false;
  const auto second = static_cast<unsigned char>(character[1]);
  const auto third = static_cast<unsigned char>(character[2]);
  return (second == 0x80 && third >= 0xAA && third <= 0xAE) ||
         (second == 0x81 && third >= 0xA6 && third <= 0xA9);
}

void appendOctal(std::string& text, unsigned char byte) {
  text += '\\';
  text += static_cast<char>('0' + (byte >> 6));
  text += static_cast<char>('0' + ((byte >> 3) & 7));
  text += static_cast<char>('0' + (byte & 7));
}

void appendControl(std::string& text, unsigned char byte) {
  static constexpr char Named[] = "abtnvfr";  // bytes 7 to 13
  if (byte >= '\a' && byte <= '\r') {
    text += '\\';
    text += Named[byte - '\a'];
  } else {
    appendOctal(text, byte);
  }
}

}  // namespace

std::string escapeControls(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x20 || byte == Delete) {
      appendControl(shown, byte);
      ++at;
      continue;
    }
    const std::size_t length = utf8Length(text.substr(at));
    if (length == 0) {
      // A byte of no UTF-8 character: shown as it is (a name in code page 866), but for the
      // 8-bit control sequence introducer, which a terminal in 8-bit mode obeys.
      if (byte == RawCsi)
        appendOctal(shown, byte);
      else
        shown += text[at];
      ++at;
      continue;
    }
    const std::string_view character = text.substr(at, length);
    if (isC1Control(character) || isBidiControl(character)) {
      for (char part : character) appendOctal(shown, static_cast<unsigned char>(part));
    } else {
      shown += character;
    }
    at += length;
  }
  return shown;
}

}  // namespace tc
