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
          "line {line}, column {column}: invalid UTF-8 ({bytes})",
          "line {line}, column {column}: character {character} is not in code page {codepage}",
          "line {line}, column {column}: character {character} cannot be stored",
      }};
  return catalog;
}

}  // namespace tc
