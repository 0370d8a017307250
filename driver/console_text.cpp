// Escaping of control characters for the console.
#include "driver/console_text.h"

namespace tc {
namespace {

constexpr unsigned char Delete = 0x7F;
constexpr unsigned char C1Lead = 0xC2;  // UTF-8 lead byte of U+0080 to U+00BF
constexpr unsigned char C1First = 0x80;
constexpr unsigned char C1Last = 0x9F;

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
  for (std::size_t at = 0; at < text.size(); ++at) {
    auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x20 || byte == Delete) {
      appendControl(shown, byte);
    } else if (byte == C1Lead && at + 1 < text.size() &&
               static_cast<unsigned char>(text[at + 1]) >= C1First &&
               static_cast<unsigned char>(text[at + 1]) <= C1Last) {
      appendOctal(shown, byte);
      appendOctal(shown, static_cast<unsigned char>(text[++at]));
    } else {
      shown += text[at];
    }
  }
  return shown;
}

}  // namespace tc
