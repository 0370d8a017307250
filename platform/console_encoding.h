// How catalog text, stored in code page 866, is shown in the encoding of the locale: as
// UTF-8 under a UTF-8 locale and under the C and POSIX locales (which name no encoding of
// their own, and whose terminals today are UTF-8), as it is under a CP866 locale, through
// iconv under any other, and as '?' where that encoding has no character for it.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace tc {

class ConsoleEncoding {
 public:
  static constexpr std::size_t MaxForm = 4;
  // The encoding of the locale the environment names (LC_ALL, LC_CTYPE, LANG).
  static ConsoleEncoding ofLocale();
  // The encoding named by `codeset` (as nl_langinfo(CODESET) gives it); `plainLocale` for C
  // and POSIX.
  static ConsoleEncoding named(std::string_view codeset, bool plainLocale);

  // Puts the form of the catalog byte at `into`: 1 to MaxForm bytes, their count returned.
  std::size_t put(char byte, char* into) const {
    const auto high = static_cast<unsigned char>(byte);
    if (high < 0x80) {
      into[0] = byte;
      return 1;
    }
    const Form& form = forms_[high - 0x80];
    for (std::size_t i = 0; i < form.size; ++i) into[i] = form.bytes[i];
    return form.size;
  }

 private:
  struct Form {
    std::array<char, MaxForm> bytes{};
    std::size_t size = 0;
  };
  std::array<Form, 128> forms_{};
};

}  // namespace tc
