// The command line: the direction option, the flags around it, then the names. Flags may
// stand before or after the option, up to the first name or "--"; after "--" every argument
// is a name. Only the all-lower-case and all-upper-case forms of a direction are options.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/code_pages.h"
#include "formats/csv_format.h"
#include "formats/table_format.h"
#include "messages/catalog.h"

namespace tc {

enum class ConversionMode { DatabaseToText, PatternToText, TextToDatabase, TextToPattern };

// What a run does. "/?" and "-?" show the help on the console as the DOS program did;
// "-h" and "--help" write it to standard output, so that it can be piped, and
// "--utf8=list" the code pages there.
enum class Action { Convert, HelpOnConsole, HelpOnOutput, Version, InvalidOption, CodePageList };

// What the flags change.
struct RunFlags {
  bool noWait = false;  // no closing pause, also on a terminal
  bool quiet = false;   // no banner, wait note or done note; errors still show
  bool check = false;   // convert and report, but write no output
  bool strict = false;  // a warning refuses the file
  bool sync = false;    // every output durable before it is named
  bool force = false;   // an output changed after its input is replaced all the same
  // The text side in UTF-8 over this code page, the table's bytes in it.
  std::optional<CodePage> utf8;
  bool utf8PageImplied = false;  // "--utf8" without "=CP"
  bool csv = false;              // the text side is CSV
  // The separator "--csv=SEP" names. Without one a CSV is written with commas, and one read
  // takes the separator its header row holds.
  std::optional<CsvSeparator> csvSeparator;
  bool bom = false;  // a UTF-8 text written starts with a byte order mark
  // CSV to table: the names and widths are those of this table file.
  std::optional<std::string> like;
  // -c: the conversion of each named input to standard output, as for "-".
  bool toStandardOutput = false;
  // The name standard input goes by in messages.
  std::optional<std::string> label;
  // A listing of each table's fields and records on standard output, in place of a
  // conversion.
  bool info = false;
  // The table as JSON Lines, an object a record, in UTF-8 over the code page of --utf8.
  bool json = false;
};

// A flag is one entry of the table flagForms() returns: its spellings, the row that
// describes it in the help, and what it sets.
struct FlagForm {
  std::string_view shortName;  // "-q"; empty when there is none
  std::string_view longName;   // "--quiet"
  Row helpRow;
  // A flag whose value is required takes it after '=' or as the next argument, as getopt
  // does; an optional value only ever follows '='.
  bool valueRequired = false;
  // Sets the flag. `value` is the text after '=' of "--name=value", absent without one;
  // false refuses it (or its absence), and the argument is then an invalid option.
  bool (*set)(RunFlags& flags, std::optional<std::string_view> value);
};

std::span<const FlagForm> flagForms();

// The code page of "850", "cp850" or "ibm850", in any case, if there is one.
std::optional<CodePage> codePageNamed(std::string_view name);

struct CommandLine {
  Action action = Action::InvalidOption;
  ConversionMode mode = ConversionMode::DatabaseToText;  // for Action::Convert
  RunFlags flags;
  std::vector<std::string> names;  // for Action::Convert; may be empty
  // For Action::InvalidOption: the argument as typed, or none when no option was given,
  // and what is wrong with it: no option, a code page this program does not know, a value
  // missing, or a flag that cannot act in this run.
  std::optional<std::string> invalidArgument;
  Detail invalidReason = Detail::UnknownOption;
};

// The argument that ends the flags.
inline constexpr std::string_view EndOfFlags = "--";

// `arguments` are the command line without the program's name.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// One argument as a direction, if it is one.
std::optional<ConversionMode> parseDirection(std::string_view argument);

TableKind tableKind(ConversionMode mode);
// The binary-to-text directions read a signature first.
bool readsBinary(ConversionMode mode);

}  // namespace tc
