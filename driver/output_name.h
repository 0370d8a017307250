// The output file's name: the input name with its last three characters replaced by the
// extension of the direction ("txt", "dbf" or "pbf"), or by "csv" for a CSV written. No dot
// is looked for.
#pragma once

#include <string>
#include <string_view>

#include "driver/options.h"

namespace tc {

std::string_view outputExtension(ConversionMode mode);

// Only the last path component is touched, so the output always lies beside the input:
// 'DATA' gives 'Dtxt', 'ABC' gives 'txt', 'dir/AB' gives 'dir/txt'.
std::string outputName(std::string_view inputName, ConversionMode mode);
// The same with another extension: "csv" for a CSV written.
std::string outputName(std::string_view inputName, std::string_view extension);

}  // namespace tc
