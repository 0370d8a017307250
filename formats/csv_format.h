// The CSV form of a table: the separators a user may name.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tc {

// What stands between two fields of a row. The enumerators are the bytes themselves.
enum class CsvSeparator : std::uint8_t { Comma = ',', Semicolon = ';', Tab = '\t' };

inline constexpr std::uint8_t separatorByte(CsvSeparator separator) {
  return static_cast<std::uint8_t>(separator);
}

// The separators a header row is searched for, in the order they are preferred.
inline constexpr CsvSeparator FoundSeparators[] = {CsvSeparator::Comma, CsvSeparator::Semicolon,
                                                   CsvSeparator::Tab};

// The separator of "--csv=SEP": ",", ";", "tab", or a tab typed as it is.
inline constexpr std::optional<CsvSeparator> csvSeparatorNamed(std::string_view name) {
  if (name == ",") return CsvSeparator::Comma;
  if (name == ";") return CsvSeparator::Semicolon;
  if (name == "tab" || name == "\t") return CsvSeparator::Tab;
  return std::nullopt;
}

}  // namespace tc
