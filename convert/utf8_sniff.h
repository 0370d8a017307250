// A look at the start of a text for the signs of UTF-8: a table meant to be in a single-byte
// code page that is in fact UTF-8 converts, but with its widths counted in bytes and its
// letters split.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "convert/byte_stream.h"
#include "convert/content_warning.h"

namespace tc {

// True when `bytes` hold at least one letter beyond ASCII in UTF-8 (Latin, Greek or
// Cyrillic) and nothing that is not valid UTF-8; a sequence cut by the end of `bytes` counts
// as valid, since the text goes on.
bool looksLikeUtf8Letters(std::span<const std::uint8_t> bytes);

// The UTF-8 byte order mark, as some editors save it at the start of a text.
inline constexpr std::uint8_t Utf8ByteOrderMark[] = {0xEF, 0xBB, 0xBF};

// How much of a text's start is looked at.
inline constexpr std::size_t LookedAtStart = std::size_t{64} * 1024;

// Warns of what the start of a text read without --utf8 shows: a byte order mark (at line 1,
// column 1), and UTF-8 letters in a table meant to be in a code page. Leaves the reader
// where it stands.
void warnOfTextStart(ByteReader& input, ContentWarnings& warnings);

}  // namespace tc
