// Matching of the option argument.
#include "driver/options.h"

#include <array>
#include <utility>

namespace tc {

Option parseOption(std::string_view argument) {
  // "-h" and "--help" are the Linux habit beside the DOS forms.
  if (argument == "/?" || argument == "-?" || argument == "-h" || argument == "--help")
    return {OptionKind::Help, {}};
  static constexpr std::array<std::pair<std::string_view, ConversionMode>, 8> Forms{{
      {"/td", ConversionMode::TextToDatabase},
      {"/TD", ConversionMode::TextToDatabase},
      {"/tp", ConversionMode::TextToPattern},
      {"/TP", ConversionMode::TextToPattern},
      {"/pt", ConversionMode::PatternToText},
      {"/PT", ConversionMode::PatternToText},
      {"/dt", ConversionMode::DatabaseToText},
      {"/DT", ConversionMode::DatabaseToText},
  }};
  for (const auto& [form, mode] : Forms)
    if (argument == form) return {OptionKind::Conversion, mode};
  return {OptionKind::Invalid, {}};
}

TableKind tableKind(ConversionMode mode) {
  return mode == ConversionMode::DatabaseToText || mode == ConversionMode::TextToDatabase
             ? TableKind::Database
             : TableKind::Pattern;
}

bool readsBinary(ConversionMode mode) {
  return mode == ConversionMode::DatabaseToText || mode == ConversionMode::PatternToText;
}

}  // namespace tc
