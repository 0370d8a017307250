// The English catalog, linked into tessmore. Plain ASCII.
#include "messages/catalog.h"

namespace tc {

// Holds the English texts in one constant table and hands it out by reference. A caller picks a
// text with the catalog's operator[], which casts a Row or Detail to an index into the matching
// array, so a lookup neither searches nor copies characters. When build_en.cpp is linked,
// buildCatalog() passes this same reference on, and callers reach these texts without naming a
// language. Placeholders such as {line} leave here unfilled, as plain characters that the compiler
// does not check against the code that replaces them.
const MessageCatalog& englishCatalog() {
  // Position alone ties a text to its key: "Done!" is the fourteenth row, so it lands at index 13,
  // the value of Row::DoneNote. Inserting or removing a text therefore moves every later one in
  // its list to another key. More texts than the array holds stop the compilation, but a shorter
  // list compiles and leaves the remaining elements as empty views. Neighbouring literals with no
  // comma between them join into one text, as in the longer warnings, so a lost comma merges two
  // entries and shifts the rest.
  static constexpr MessageCatalog catalog{
      {
          "Converter DBF(PBF)-TXT v.1.00",
          "Table files to text and back. Free to use and share.",
          "Usage: TESSMORE.EXE [options] [input filename]",
          "Example: TESSMORE.EXE /dt EXAMPLE.DBF",
          "Options:",
          "       /pt    : pattern to text",
          "       /dt    : base to text",
          "       /tp    : text to pattern",
          "       /td    : text to base",
          "       /?     : display this message",
          "Wait...",
          "Error - Incorrect input file!",
          "Error - Incorrect key!",
          "Done!",
          "Error - Input file not found!",
          "Error - Output file would replace the input file!",
          "Error - File operation failed!",
          "       -h, --help     : this message, on standard output",
          "       --version      : the program's name and version",
          "       -q, --quiet    : errors only: no banner, wait or done note",
          "       --no-wait      : no pause at the end (made only on a terminal)",
          "       --             : every later argument is a file name",
          "Several input files may follow the option; each is converted in turn.",
          "The name - reads standard input and writes standard output.",
          "Error - Output file was already written by this run!",
          "Error - Output file is the standard output of this run!",
          "       --utf8[=437]   : the text in UTF-8, the table in code page 866 (or 437)",
          "       --csv          : the text as CSV (T.csv), the field names in its first row",
          "       --like=TABLE   : CSV to table: the names and widths of TABLE, not of the data",
          "       --bom          : a UTF-8 text written starts with a byte order mark",
      },
      {
          "byte {offset}: more than 249 fields",
          "line {line}, column {column}: byte {byte} ({char}) cannot be stored",
          "line {line}, column {column}: a header cell of 249 bytes or more",
          "line {line}, column {column}: more than 249 fields",
          "line {line}, column {column}: the header line does not end with |",
          "no-break space",
          "standard input",
          "standard output",
          "\"{name}\" is not an option; tessmore -h lists the options",
          "no option given; tessmore -h lists the options",
          "{size} bytes: a table file has at least 6",
          "a directory, not a file",
          "it begins with {bytes}, not with DBF or PBF",
          "standard input is a terminal: redirect a file to it, or name the file",
          "tessmore {version}",
          "warning: line {line}, column {column}: {char} ({byte}) in a separator place is dropped",
          "warning: line {line}, column {column}: text behind the last column is dropped, from "
          "{char} ({byte}) on",
          "warning: line {line}, column {column}: control byte {byte} cuts the record line; what "
          "follows on the line becomes a record of its own",
          "warning: the text starts with a byte order mark (EF BB BF); it becomes part of the "
          "first header cell",
          "",
          "warning: byte {offset}: the file ends inside its header; it may have been cut short",
          "warning: byte {offset}: the database ends before its end mark; it may have been cut "
          "short",
          "warning: {count} more not shown",
          "line {line}, column {column}: invalid UTF-8 ({bytes})",
          "line {line}, column {column}: character {character} is not in code page {codepage}",
          "line {line}, column {column}: character {character} cannot be stored",
          "line {line}, column {column}: a name or value of 249 characters or more",
          "line {line}, column {column}: a field beyond the {count} of the header row",
          "line {line}, column {column}: the quoted field that starts here has no closing quote",
          "line {line}, column {column}: no header row",
          "line {line}, column {column}: the value is longer than its column of {count} "
          "characters",
          "line {line}, column {column}: field {field} is named \"{name}\" here but "
          "\"{expectedname}\" in the table of --like",
          "line {line}, column {column}: the header row has {count} fields, the table of --like "
          "{expected}",
          "the table of --like: {name}",
      }};
  // The reference stays valid until the program ends, because the table is static and its views
  // point at string literals, which live as long. Being constexpr, the table is initialized before
  // any code runs, so even a call made during the start-up of another static object finds it
  // complete. Without static, this would return a reference to a destroyed local.
  return catalog;
}

}  // namespace tc
