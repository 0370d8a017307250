// The output file's name: the input name with its last three characters replaced by the
// extension of the direction ("txt", "dbf" or "pbf"), or by "csv" for a CSV written. No dot
// is looked for.
#pragma once

#include <string>
#include <string_view>

#include "driver/options.h"
#include "platform/platform.h"

namespace tc {

std::string_view outputExtension(ConversionMode mode);

// Where the file's own name starts in `name`, behind its directories (and, in the Windows
// style, its drive): 'dir/AB' gives 4, and in the Windows style 'dir\AB' 4 and 'C:AB' 2.
std::size_t nameStart(std::string_view name, NameStyle style);

// Only the last path component is touched, so the output always lies beside the input:
// 'DATA' gives 'Dtxt', 'ABC' gives 'txt', 'dir/AB' gives 'dir/txt'.
std::string outputName(std::string_view inputName, ConversionMode mode,
                       NameStyle style = NameStyle::Posix);
// The same with another extension: "csv" for a CSV written.
std::string outputName(std::string_view inputName, std::string_view extension,
                       NameStyle style = NameStyle::Posix);

}  // namespace tc
