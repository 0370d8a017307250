// The rows a build prints, as data: one catalog per language, chosen when the program is
// linked. Detail rows are templates whose {name} placeholders the driver fills in.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace tc {

enum class Row {
  Title,
  Notice,
  Usage,
  Example,
  OptionsHeading,
  OptionPt,
  OptionDt,
  OptionTp,
  OptionTd,
  OptionHelp,
  WaitNote,
  InvalidInput,
  InvalidOption,
  DoneNote,
  NotFound,
  SameFile,
  FileError,
  OptionHelpOutput,  // the option rows below align their colons on their own column
  OptionVersion,
  OptionQuiet,
  OptionNoWait,
  OptionEndOfFlags,
  NamesNote,
  StandardStreamNote,
  OutputWrittenBefore,
  OutputIsStandardOutput,
  OptionUtf8,  // a flag row, aligned with those above
  OptionCsv,
  OptionLike,
  OptionBom,
  Count
};

enum class Detail {
  TooManyFields,       // {offset}
  UnstorableByte,      // {line} {column} {byte} {char}
  CellTooWide,         // {line} {column}
  TooManyCells,        // {line} {column}
  HeaderUnterminated,  // {line} {column}
  NoBreakSpace,        // the name shown for {char} of byte 0xFF, which is invisible
  StandardInput,       // stands for the file name of "-"
  StandardOutput,
  UnknownOption,  // {name}
  MissingOption,
  InputTooSmall,  // {size}
  InputDirectory,
  InputUnsigned,  // {bytes}
  InputTerminal,
  Version,            // {version}
  SeparatorDropped,   // warnings: {line} {column} {byte} {char}
  TextPastLastField,  // {line} {column} {byte} {char}
  ControlInLine,      // {line} {column} {byte}
  ByteOrderMark,      //
  LooksLikeUtf8,      //
  HeaderCutShort,     // {offset}
  DataCutShort,       // {offset}
  WarningsNotShown,   // {count}
  // UTF-8 text (--utf8): lines and columns count characters.
  InvalidUtf8,          // {line} {column} {bytes}
  NotInCodePage,        // {line} {column} {character} {codepage}
  UnstorableCharacter,  // {line} {column} {character}: a marker byte's character
  // CSV (--csv): lines and columns count the CSV's characters.
  ValueTooWide,       // {line} {column}
  FieldBeyondHeader,  // {line} {column} {count}
  UnclosedQuote,      // {line} {column}
  NoHeaderRow,        // {line} {column}
  ValueTooLong,       // {line} {column} {count}
  NameDiffers,        // {line} {column} {field} {name} {expectedname}
  FieldCountDiffers,  // {line} {column} {count} {expected}
  LikeTable,          // {name}: the file of --like, after the detail of what it is
  Count
};

inline constexpr std::size_t RowCount = static_cast<std::size_t>(Row::Count);
inline constexpr std::size_t DetailCount = static_cast<std::size_t>(Detail::Count);

struct MessageCatalog {
  std::array<std::string_view, RowCount> rows;
  std::array<std::string_view, DetailCount> details;

  std::string_view operator[](Row row) const { return rows[static_cast<std::size_t>(row)]; }
  std::string_view operator[](Detail detail) const {
    return details[static_cast<std::size_t>(detail)];
  }
};

const MessageCatalog& englishCatalog();
const MessageCatalog& russianCatalog();
// The catalog of the program being built: each program links the one file that defines it.
const MessageCatalog& buildCatalog();

}  // namespace tc
