// Control characters in names are shown escaped; every other byte is shown as it is.
#include "driver/console_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tc {
namespace {

TEST(ConsoleTextTest, ControlCharactersAreEscaped) {
  struct Case {
    std::string name;
    std::string shown;
  };
  const Case cases[] = {
      {"PLAIN.DBF", "PLAIN.DBF"},
      {"\x1B[2J\x1B[31mRED.DBF", "\\033[2J\\033[31mRED.DBF"},
      {"TWO\nLINES\r.DBF", "TWO\\nLINES\\r.DBF"},
      {"\a\b\t\v\f", "\\a\\b\\t\\v\\f"},
      {std::string("NUL\0.DBF", 8), "NUL\\000.DBF"},
      {"\x01\x1F\x7F", "\\001\\037\\177"},
      // C1 controls in UTF-8: CSI (U+009B) moves the cursor on many terminals.
      {"C\xC2\x9B"
       "2J.DBF",
       "C\\302\\2332J.DBF"},
      {"\xC2\x80\xC2\x9F", "\\302\\200\\302\\237"},
      // The 8-bit CSI as a raw byte; inside a UTF-8 character (U+045B) it is no control.
      {"C\x9B"
       "2J.DBF",
       "C\\2332J.DBF"},
      {"\xD1\x9B.DBF", "\xD1\x9B.DBF"},
      // Bidirectional controls: the right-to-left override, the first embedding, the isolates.
      {"evil\xE2\x80\xAEtxt.DBF", "evil\\342\\200\\256txt.DBF"},
      {"\xE2\x80\xAA\xE2\x81\xA6\xE2\x81\xA9", "\\342\\200\\252\\342\\201\\246\\342\\201\\251"},
      // Their neighbours are letters and spaces of their own: U+2029, U+202F, U+2065, U+206A.
      {"\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA",
       "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA"},
      // Not controls: U+00A0 and U+00E9, Cyrillic in UTF-8 and in code page 866, a lone lead
      // byte at the end, a backslash.
      {"\xC2\xA0\xC3\xA9", "\xC2\xA0\xC3\xA9"},
      {"Таблица.DBF", "Таблица.DBF"},
      {"\x92\xA0\xA1\xAB\xA8\xE6\xA0", "\x92\xA0\xA1\xAB\xA8\xE6\xA0"},
      {"END\xC2", "END\xC2"},
      {"a\\b", "a\\b"},
  };
  for (const Case& c : cases) EXPECT_EQ(escapeControls(c.name), c.shown) << c.shown;
}

}  // namespace
}  // namespace tc
