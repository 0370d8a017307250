// The command line's first argument: help, one of the four conversion directions, or an
// invalid option. Only the all-lower-case and all-upper-case forms are options.
#pragma once

#include <optional>
#include <string_view>

#include "formats/table_format.h"

namespace tc {

enum class ConversionMode { DatabaseToText, PatternToText, TextToDatabase, TextToPattern };

enum class OptionKind { Help, Conversion, Invalid };

struct Option {
  OptionKind kind = OptionKind::Invalid;
  ConversionMode mode = ConversionMode::DatabaseToText;  // for OptionKind::Conversion
};

Option parseOption(std::string_view argument);

TableKind tableKind(ConversionMode mode);
// The binary-to-text directions read a signature first.
bool readsBinary(ConversionMode mode);

}  // namespace tc
