// Text from outside the catalogs (file names, arguments) made safe for the console.
#pragma once

#include <string>
#include <string_view>

namespace tc {

// The text with each control character written as a backslash escape: the C0 controls and
// DEL (`\n`, `\t`... and `\033` for ESC), the C1 controls U+0080 to U+009F in their
// UTF-8 form (`\302\233`), a raw byte 0x9B outside any UTF-8 character (the 8-bit CSI), and
// the bidirectional controls U+202A to U+202E and U+2066 to U+2069 (`\342\200\256`), so
// that a name can neither move the cursor, recolour the screen nor turn text around. All
// other bytes are kept, so names in any encoding still show as they are.
std::string escapeControls(std::string_view text);

}  // namespace tc
