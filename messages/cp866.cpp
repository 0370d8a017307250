// Code page 866 to UTF-8, for showing catalog text on a UTF-8 terminal.
#include "messages/cp866.h"

namespace tc {

void appendCp866AsUtf8(std::string_view cp866, std::string& utf8) {
  for (char c : cp866) {
    char32_t point = cp866ToUnicode(static_cast<std::uint8_t>(c));
    if (point < 0x80) {
      utf8.push_back(static_cast<char>(point));
    } else if (point < 0x800) {
      utf8.push_back(static_cast<char>(0xC0 | (point >> 6)));
      utf8.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else {
      utf8.push_back(static_cast<char>(0xE0 | (point >> 12)));
      utf8.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
      utf8.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    }
  }
}

}  // namespace tc
