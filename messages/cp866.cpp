// Code page 866 to UTF-8, for showing catalog text as a UTF-8 terminal shows it.
#include "messages/cp866.h"

#include "formats/utf8_form.h"

namespace tc {

void appendCp866AsUtf8(std::string_view cp866, std::string& utf8) {
  std::uint8_t encoded[MaxUtf8Length];
  for (char c : cp866)
    utf8.append(reinterpret_cast<const char*>(encoded),
                encodeUtf8(cp866ToUnicode(static_cast<std::uint8_t>(c)), encoded));
}

}  // namespace tc
