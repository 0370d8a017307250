// Code page 866 to UTF-8, for showing catalog text on a UTF-8 terminal.
#include "messages/cp866.h"

namespace tc {

std::size_t putCp866AsUtf8(char byte, char* into) {
  char32_t point = cp866ToUnicode(static_cast<std::uint8_t>(byte));
  if (point < 0x80) {
    into[0] = static_cast<char>(point);
    return 1;
  }
  if (point < 0x800) {
    into[0] = static_cast<char>(0xC0 | (point >> 6));
    into[1] = static_cast<char>(0x80 | (point & 0x3F));
    return 2;
  }
  into[0] = static_cast<char>(0xE0 | (point >> 12));
  into[1] = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
  into[2] = static_cast<char>(0x80 | (point & 0x3F));
  return 3;
}

void appendCp866AsUtf8(std::string_view cp866, std::string& utf8) {
  char encoded[3];
  for (char c : cp866) utf8.append(encoded, putCp866AsUtf8(c, encoded));
}

}  // namespace tc
