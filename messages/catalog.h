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
  OptionCheck,
  OptionStrict,
  OptionSync,        // a flag row too
  CodePagesHeading,  // above the code pages of --utf8=CP in the help
  CodePageExamples,  // below them
  OptionCsv,
  OptionLike,
  OptionBom,
  OptionForce,  // a flag row
  OptionStdout,
  OptionLabel,
  OptionInfo,
  OptionJson,
  OutputHoldsNewer,  // an output changed after its input, which this run would lose
  DroppedFileNote,   // in the help, after the notes on names
  Count
};

enum class Detail {
  // The place of a message (file, line and column, or byte) is written before the text.
  TooManyFields,       //
  UnstorableByte,      // {byte} {char}
  CellTooWide,         //
  TooManyCells,        //
  HeaderUnterminated,  //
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
  SeparatorDropped,   // warnings: {glyph}, the byte as the text shows it
  TextPastLastField,  // {glyph}
  ControlInLine,      // {byte}
  ByteOrderMark,      //
  LooksLikeUtf8,      //
  HeaderCutShort,     //
  DataCutShort,       //
  WarningsNotShown,   // {count}
  // UTF-8 text (--utf8): lines and columns count characters.
  InvalidUtf8,          // {bytes}
  NotInCodePage,        // {character} {codepage}
  UnstorableCharacter,  // {character}: a marker byte's character
  BytePlace,            // {offset}: where a message about a binary file points
  WarningLabel,         // put before each warning's text
  ControlInHeader,      // {byte}
  NoSuchFile,           // after the name of an input that is not there
  NoInputName,          // no name given
  StandardInputHint,    // no name given, and standard input is no terminal
  DatabaseGivenAsText,  // a text direction given a database file
  PatternGivenAsText,   // ... a pattern file
  OutputTerminal,       // a table would be written to a terminal
  HelpUsage,            // {program}: the first line of -h
  HelpSummary,
  ProgramName,      // the help's name for the program when it cannot tell how it was called
  NoCharacter,      // {bytes} {codepage}: a table byte without one, placed in the text
  UnknownCodePage,  // {name} {list}
  // The region each code page serves, in the order of CodePage.
  Region437,
  Region737,
  Region775,
  Region850,
  Region852,
  Region855,
  Region857,
  Region860,
  Region861,
  Region862,
  Region863,
  Region865,
  Region866,
  Region869,
  Region1125,
  // CSV (--csv): the places count the CSV's characters.
  ValueTooWide,
  FieldBeyondHeader,  // {count}
  UnclosedQuote,
  NoHeaderRow,
  ValueTooLong,         // {name} {count}
  NameDiffers,          // {field} {name} {expectedname}
  FieldCountDiffers,    // {count} {expected}
  ControlInCsv,         // {byte}: in a name or value, which the text form cannot hold
  HeaderTooLong,        // a header line on past the longest a table can have
  LineTooLong,          // a record line on past its last column, more than 64 KiB
  BarInName,            // the same for a "|" in a name
  LikeTable,            // after what is wrong with the table of --like
  ValueMissing,         // {name}: a flag whose value is required, given without one
  LikeNeedsCsv,         // {name}: --like where it cannot act
  CodePageAsName,       // an input not found, named like a code page after a bare --utf8
  CodePageAsOption,     // {name}: an argument before the direction, the same
  BomNeedsUtf8,         // {name}: --bom where it cannot act
  CameByName,           // after an output's name: another file took the name during the run
  NewerOutput,          // {output} {input}: an output changed after its input, and different
  ChangedWhileRead,     // after an input's name: its second reading is not the file of the first
  DirectoryNotSynced,   // {reason}: after an output's name, under --sync
  ScratchFile,          // {directory}: a scratch file there, in place of a file name
  ControlEndsHeader,    // {byte}: a warning
  TextCannotHoldByte,   // {byte}: a warning of /dt, placed in the text it writes
  SeeManual,            // the last line of the helps
  ErrorLabel,           // put before the text of a refusal that has a place
  StdoutNeedsOneTable,  // {name}: -c with several names for a table
  InfoNeedsTable,       // {name}: --info with a text direction
  JsonNeedsTable,       // {name}: --json with a text direction or --csv
  LabelNeedsStandardInput,  // {name}: --label without the name -
  InfoDatabase,             // {fields} {records}: the kind and the counts of --info
  InfoPattern,              // {fields}
  InfoEndMark,              // how a whole table ends
  InfoHeaderEnd,
  WindowsCodePageHint,  // after a marker byte refused in a text whose letters are 0xC0-0xFF
  NoDirectionInFile,    // {name}: a file given without a direction, which it does not tell
  OutputIsInput,        // after the output's name, for the rows of an output refused
  OutputWrittenBefore,
  OutputIsStandardOutput,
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

// A catalog's text, keyed by its row or detail, so that a catalog lists them in any order.
struct CatalogRow {
  Row row;
  std::string_view text;
};
struct CatalogDetail {
  Detail detail;
  std::string_view text;
};

// The catalog of keyed texts; a key missing or given twice stops the compilation.
template <std::size_t RowsGiven, std::size_t DetailsGiven>
consteval MessageCatalog keyedCatalog(const CatalogRow (&rows)[RowsGiven],
                                      const CatalogDetail (&details)[DetailsGiven]) {
  static_assert(RowsGiven == RowCount, "a text for each row");
  static_assert(DetailsGiven == DetailCount, "a text for each detail");
  MessageCatalog catalog{};
  std::array<bool, RowCount> rowGiven{};
  for (const CatalogRow& entry : rows) {
    const auto at = static_cast<std::size_t>(entry.row);
    if (at >= RowCount || rowGiven[at]) throw "a row given twice";  // stops the compilation
    rowGiven[at] = true;
    catalog.rows[at] = entry.text;
  }
  std::array<bool, DetailCount> detailGiven{};
  for (const CatalogDetail& entry : details) {
    const auto at = static_cast<std::size_t>(entry.detail);
    if (at >= DetailCount || detailGiven[at]) throw "a detail given twice";
    detailGiven[at] = true;
    catalog.details[at] = entry.text;
  }
  return catalog;
}

const MessageCatalog& englishCatalog();
const MessageCatalog& russianCatalog();
// The catalog of the program being built: each program links the one file that defines it.
const MessageCatalog& buildCatalog();

}  // namespace tc
