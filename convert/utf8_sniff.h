// A look at the start of a text for the signs of UTF-8: a table meant to be in a single-byte
// code page that is in fact UTF-8 converts, but with its widths counted in bytes and its
// letters split.
#pragma once

#include <cstdint>
#include <span>

namespace tc {

// True when `bytes` hold at least one letter beyond ASCII in UTF-8 (Latin, Greek or
// Cyrillic) and nothing that is not valid UTF-8; a sequence cut by the end of `bytes` counts
// as valid, since the text goes on.
bool looksLikeUtf8Letters(std::span<const std::uint8_t> bytes);

}  // namespace tc
