// The forms of the 128 high bytes of code page 866 in the locale's encoding, made once at
// start, so that a message is written without iconv or a heap.
#include "platform/console_encoding.h"

#include <iconv.h>
#include <langinfo.h>

#include <cctype>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <string>

#include "formats/code_pages.h"
#include "formats/utf8_form.h"

namespace tc {
namespace {

// "UTF-8", "utf8" and "Utf_8" alike: upper case, without '-' and '_'.
std::string normalized(std::string_view codeset) {
  std::string name;
  for (char c : codeset)
    if (c != '-' && c != '_')
      name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

}  // namespace

ConsoleEncoding ConsoleEncoding::ofLocale() {
  const char* locale = std::setlocale(LC_CTYPE, "");
  // A locale that cannot be set leaves the C locale in force.
  const bool plain =
      locale == nullptr || std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0;
  const char* codeset = nl_langinfo(CODESET);
  return named(codeset != nullptr ? codeset : "", plain);
}

ConsoleEncoding ConsoleEncoding::named(std::string_view codeset, bool plainLocale) {
  ConsoleEncoding encoding;
  const std::string name = normalized(codeset);
  const bool utf8 = plainLocale || name == "UTF8";
  const bool cp866 = name == "CP866" || name == "IBM866";
  iconv_t converter{};
  bool converting = false;
  if (!utf8 && !cp866 && !codeset.empty()) {
    converter = iconv_open(std::string(codeset).c_str(), "UTF-8");
    // iconv_open fails with the pointer of all bits set.
    converting = reinterpret_cast<std::intptr_t>(converter) != -1;
  }
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    Form& form = encoding.forms_[byte - 0x80];
    if (cp866) {
      form.bytes[0] = static_cast<char>(byte);
      form.size = 1;
      continue;
    }
    char utf8Form[MaxUtf8Length];
    const std::size_t length =
        encodeUtf8(toUnicode(CodePage::Cp866, static_cast<std::uint8_t>(byte)),
                   reinterpret_cast<std::uint8_t*>(utf8Form));
    if (utf8) {
      std::memcpy(form.bytes.data(), utf8Form, length);
      form.size = length;
      continue;
    }
    form.bytes[0] = '?';
    form.size = 1;
    if (!converting) continue;
    char* in = utf8Form;
    std::size_t inLeft = length;
    char converted[MaxForm];
    char* out = converted;
    std::size_t outLeft = sizeof converted;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1) &&
        inLeft == 0 && out != converted) {
      form.size = static_cast<std::size_t>(out - converted);
      std::memcpy(form.bytes.data(), converted, form.size);
    }
  }
  if (converting) iconv_close(converter);
  return encoding;
}

}  // namespace tc
