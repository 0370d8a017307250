// The direction of a dropped file, from its signature or its first line.
#include "driver/dropped_file.h"

#include <algorithm>
#include <cstdint>

#include "formats/table_format.h"

namespace tc {
namespace {

// Room for the widest header there is: 249 cells of 249 bytes and their bars, with some over.
constexpr std::size_t HeaderLookLimit = std::size_t{64} * 1024;

std::string_view directionForm(ConversionMode mode) {
  switch (mode) {
    case ConversionMode::PatternToText:
      return "/pt";
    case ConversionMode::TextToDatabase:
      return "/td";
    case ConversionMode::TextToPattern:
      return "/tp";
    case ConversionMode::DatabaseToText:
      break;
  }
  return "/dt";
}

}  // namespace

std::optional<ConversionMode> directionOfFile(Platform& platform, const std::string& name) {
  Opened<InputFile> input = platform.openInput(name);
  if (!input.file) return std::nullopt;
  std::string start;
  std::uint8_t buffer[4096];
  while (start.size() < HeaderLookLimit) {
    ReadResult read = input.file->read(buffer, sizeof buffer);
    if (read.count == 0) break;
    start.append(reinterpret_cast<const char*>(buffer), read.count);
    auto control = std::find_if(start.begin(), start.end(), [](char byte) {
      return static_cast<std::uint8_t>(byte) <= LastControlByte;
    });
    if (control != start.end()) break;
  }
  if (start.size() >= SignatureSize && start[1] == SignatureSecond && start[2] == SignatureThird) {
    if (start[0] == DatabaseLetter) return ConversionMode::DatabaseToText;
    if (start[0] == PatternLetter) return ConversionMode::PatternToText;
  }
  // A header line: it ends at its first control byte, and its last cell is closed by a bar.
  auto end = std::find_if(start.begin(), start.end(), [](char byte) {
    return static_cast<std::uint8_t>(byte) <= LastControlByte;
  });
  if (end == start.end() || end == start.begin()) return std::nullopt;
  if (static_cast<std::uint8_t>(*(end - 1)) != ColumnBar) return std::nullopt;
  return ConversionMode::TextToDatabase;
}

CommandLine withDirectionOfDroppedFile(CommandLine command,
                                       const std::vector<std::string>& arguments,
                                       Platform& platform) {
  if (command.action != Action::InvalidOption || !command.invalidArgument ||
      command.invalidReason != Detail::UnknownOption)
    return command;
  // The refused argument is the first that is no flag; flags before it stay flags.
  auto first = std::find(arguments.begin(), arguments.end(), *command.invalidArgument);
  if (first == arguments.end() || (first->size() > 1 && first->front() == '-')) return command;
  const FileFacts facts = platform.lookUp(*first);
  if (!facts.exists || !facts.isRegular) return command;
  std::optional<ConversionMode> mode = directionOfFile(platform, *first);
  if (!mode) {
    command.invalidReason = Detail::NoDirectionInFile;
    return command;
  }
  // Explorer passes names alone: every argument from the first name on is one.
  std::vector<std::string> named(arguments.begin(), first);
  named.emplace_back(directionForm(*mode));
  named.emplace_back(EndOfFlags);
  named.insert(named.end(), first, arguments.end());
  return parseCommandLine(named);
}

}  // namespace tc
