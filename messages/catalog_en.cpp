// The English catalog, linked into tessmore. Plain ASCII.
#include "messages/catalog.h"

namespace tc {

const MessageCatalog& englishCatalog() {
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
          "       -t, --check    : convert and report, but write no output",
          "       --strict       : a warning refuses the file, as an error does",
          "       --sync         : every output written to the disk before it is named",
      },
      {
          "more than 249 fields",
          "byte {byte} ({char}) cannot be stored",
          "a header cell of 249 bytes or more",
          "more than 249 fields",
          "the header line does not end with |",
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
          "{glyph} in a separator place is dropped",
          "text behind the last column is dropped, from {glyph} on",
          "control byte {byte} cuts the record line; what follows on the line becomes a record "
          "of its own",
          "the text starts with a byte order mark (EF BB BF); it becomes part of the first "
          "header cell",
          "",
          "the file ends inside its header; it may have been cut short",
          "the database ends before its end mark; it may have been cut short",
          "{count} more not shown",
          "invalid UTF-8 ({bytes})",
          "character {character} is not in code page {codepage}",
          "character {character} cannot be stored",
          "byte {offset}",
          "warning: ",
          "control byte {byte} in the header line is skipped; the widths of the columns from "
          "here on change",
          "no such file",
          "no input file named",
          "no input file named; the name - reads standard input",
          "a database file, not a text table; /dt reads it",
          "a pattern file, not a text table; /pt reads it",
          "standard output is a terminal: redirect it to a file or a pipe",
          "Usage: {program} [OPTION]... /dt|/pt|/td|/tp FILE...",
          "Converts table files (DBF, PBF) to fixed-width text tables and back.",
          "tessmore",
      }};
  return catalog;
}

}  // namespace tc
