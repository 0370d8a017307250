// The test of a text's start for UTF-8 letters.
#include "convert/utf8_sniff.h"

#include <algorithm>
#include <cstddef>

#include "convert/utf8_text.h"

namespace tc {
namespace {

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
    if (bytes[at] < 0x80) {
      ++at;
      continue;
    }
    const Utf8Sequence sequence = readUtf8Sequence(bytes.data() + at, bytes.size() - at);
    if (sequence.step == Utf8Step::Incomplete) break;  // cut by the end of the look
    if (sequence.step == Utf8Step::Invalid) return false;
    letter = letter || isLetter(sequence.point);
    at += sequence.length;
  }
  return letter;
}

void warnOfTextStart(ByteReader& input, ContentWarnings& warnings) {
  input.ensure(LookedAtStart);
  std::span<const std::uint8_t> start = input.window();
  if (start.size() >= std::size(Utf8ByteOrderMark) &&
      std::equal(std::begin(Utf8ByteOrderMark), std::end(Utf8ByteOrderMark), start.begin()))
    warnings.add(ContentWarning{.notice = ContentNotice::ByteOrderMark,
                                .line = 1,
                                .column = 1,
                                .byte = Utf8ByteOrderMark[0]});
  if (looksLikeUtf8Letters(start.first(std::min(start.size(), LookedAtStart))))
    warnings.add(ContentWarning{ContentNotice::LooksLikeUtf8});
}

}  // namespace tc
