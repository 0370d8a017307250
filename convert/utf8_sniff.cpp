// The test of a text's start for UTF-8 letters.
#include "convert/utf8_sniff.h"

#include <cstddef>

namespace tc {
namespace {

bool isContinuation(std::uint8_t byte) {
  return (byte & 0xC0) == 0x80;
}

// Latin letters with marks, Greek, Cyrillic and Hebrew: what a table of names holds beyond
// ASCII in the code pages of --utf8.
bool isLetter(char32_t point) {
  return (point >= 0xC0 && point <= 0x24F && point != 0xD7 && point != 0xF7) ||
         (point >= 0x370 && point <= 0x52F) || (point >= 0x5D0 && point <= 0x5EA);
}

}  // namespace

bool looksLikeUtf8Letters(std::span<const std::uint8_t> bytes) {
  bool letter = false;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::uint8_t lead = bytes[at];
    if (lead < 0x80) {
      ++at;
      continue;
    }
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
      return false;
    }
    if (bytes.size() - at < length) break;  // cut by the end of the look
    for (std::size_t i = 1; i < length; ++i) {
      if (!isContinuation(bytes[at + i])) return false;
      point = (point << 6) | (bytes[at + i] & 0x3F);
    }
    // Overlong forms and surrogates are not UTF-8.
    if ((length == 3 && point < 0x800) || (length == 4 && (point < 0x10000 || point > 0x10FFFF)) ||
        (point >= 0xD800 && point <= 0xDFFF))
      return false;
    letter = letter || isLetter(point);
    at += length;
  }
  return letter;
}

}  // namespace tc
