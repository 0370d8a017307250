// Derivation of the output name.
#include "driver/output_name.h"

#include <algorithm>

namespace tc {

// Builds an output name from the text of the input name alone, without looking at the disk. The
// direction picks the extension, nameStart finds where the last path component begins, and up to
// three characters of that component give way to the extension.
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

std::size_t nameStart(std::string_view name, NameStyle style) {
  std::size_t cut = name.find_last_of(style == NameStyle::Windows ? "\\/" : "/");
  if (cut != std::string_view::npos) return cut + 1;
  const bool drive = style == NameStyle::Windows && name.size() >= 2 && name[1] == ':' &&
                     ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  return drive ? 2 : 0;
}

std::string outputName(std::string_view inputName, ConversionMode mode, NameStyle style) {
  return outputName(inputName, outputExtension(mode), style);
}

std::string outputName(std::string_view inputName, std::string_view extension, NameStyle style) {
  std::size_t componentStart = nameStart(inputName, style);
  std::size_t componentLength = inputName.size() - componentStart;
  // The minimum keeps a short name from losing part of its directory: 'a/B' has size 3 and a
  // component of 1, so 2 characters stay and 'a/txt' results.
  std::size_t keep = inputName.size() - std::min<std::size_t>(componentLength, 3);
  std::string name(inputName.substr(0, keep));
  name += extension;
  return name;
}

}  // namespace tc
