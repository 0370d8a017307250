// Derivation of the output name.
#include "driver/output_name.h"

#include <algorithm>

namespace tc {

std::string_view outputExtension(ConversionMode mode) {
  switch (mode) {
    case ConversionMode::TextToDatabase:
      return "dbf";
    case ConversionMode::TextToPattern:
      return "pbf";
    case ConversionMode::DatabaseToText:
    case ConversionMode::PatternToText:
      break;
  }
  return "txt";
}

std::string outputName(std::string_view inputName, ConversionMode mode) {
  return outputName(inputName, outputExtension(mode));
}

std::string outputName(std::string_view inputName, std::string_view extension) {
  std::size_t slash = inputName.rfind('/');
  std::size_t componentStart = slash == std::string_view::npos ? 0 : slash + 1;
  std::size_t componentLength = inputName.size() - componentStart;
  std::size_t keep = inputName.size() - std::min<std::size_t>(componentLength, 3);
  std::string name(inputName.substr(0, keep));
  name += extension;
  return name;
}

}  // namespace tc
