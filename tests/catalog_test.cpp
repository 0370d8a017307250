// The two catalogs: complete, and stored in their code pages.
#include "messages/catalog.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "messages/cp866.h"

namespace tc {
namespace {

TEST(CatalogTest, BothCatalogsHaveEveryRow) {
  for (const MessageCatalog* catalog : {&englishCatalog(), &russianCatalog()}) {
    for (std::string_view text : catalog->rows) EXPECT_FALSE(text.empty());
    // The index is streamed into the failure message because an empty text could not show which
    // detail it belongs to.
    for (std::size_t detail = 0; detail < DetailCount; ++detail)
      EXPECT_FALSE(catalog->details[detail].empty()) << detail;
  }
}

TEST(CatalogTest, EnglishRowsArePlainAscii) {
  // Where char is signed, bytes from 0x80 up are negative and would pass as less than 0x80 without
  // the cast.
  for (std::string_view text : englishCatalog().rows)
    for (char c : text) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << text;
}

// Code page 866 holds a Cyrillic letter in one byte, so the title's nine letters are nine bytes;
// stored as UTF-8 they would take eighteen and fail here.
TEST(CatalogTest, RussianRowsAreCodePage866) {
  const MessageCatalog& russian = russianCatalog();
  // "Конвертер" in code page 866.
  EXPECT_EQ(russian[Row::Title].substr(0, 9), "\x8A\xAE\xAD\xA2\xA5\xE0\xE2\xA5\xE0");
  EXPECT_EQ(russian[Row::DoneNote], "\x83\xAE\xE2\xAE\xA2\xAE!");  // "Готово!"
  // "Ждите..." shown as UTF-8.
  std::string utf8;
  appendCp866AsUtf8(russian[Row::WaitNote], utf8);
  EXPECT_EQ(utf8, "Ждите...");
}

TEST(CatalogTest, OptionRowsAlignTheirColons) {
  for (const MessageCatalog* catalog : {&englishCatalog(), &russianCatalog()}) {
    for (Row option :
         {Row::OptionPt, Row::OptionDt, Row::OptionTp, Row::OptionTd, Row::OptionHelp}) {
      std::string_view text = (*catalog)[option];
      EXPECT_EQ(text.substr(0, 7), "       ");
      // The seven spaces fill columns 0 to 6, leaving 7 to 13 for the option and its padding
      // before the first colon.
      EXPECT_EQ(text.find(':'), 14u) << text;
    }
    // The rows of the Linux flags have longer names and a column of their own.
    for (Row option : {Row::OptionHelpOutput, Row::OptionVersion, Row::OptionQuiet,
                       Row::OptionNoWait, Row::OptionEndOfFlags}) {
      std::string_view text = (*catalog)[option];
      EXPECT_EQ(text.substr(0, 8), "       -");
      // The match starts at the space, so the colon itself stands in column 22.
      EXPECT_EQ(text.find(" : "), 21u) << text;
    }
  }
}

// The program's name in the rows that show it is that of the build.
TEST(CatalogTest, EachBuildNamesItself) {
  EXPECT_EQ(englishCatalog()[Detail::Version], "tessmore {version}");
  EXPECT_EQ(russianCatalog()[Detail::Version], "kolvarin {version}");
  // The command may stand anywhere in these rows, so only its presence is checked.
  EXPECT_NE(englishCatalog()[Detail::UnknownOption].find("tessmore -h"), std::string::npos);
  EXPECT_NE(russianCatalog()[Detail::UnknownOption].find("kolvarin -h"), std::string::npos);
  EXPECT_NE(russianCatalog()[Detail::MissingOption].find("kolvarin -h"), std::string::npos);
}

TEST(Cp866Test, EveryHighByteHasItsOwnCharacter) {
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) seen.insert(cp866ToUnicode(static_cast<std::uint8_t>(b)));
  EXPECT_EQ(seen.size(), 256u);
  // The letters sit at the edges of their runs: lowercase is split, with а to п at 0xA0 to 0xAF
  // and р to я at 0xE0 to 0xEF.
  constexpr auto back = cp866("АЯаяпрёЁ░▀·√№¤■");
  EXPECT_EQ(back.view(), "\x80\x9F\xA0\xEF\xAF\xE0\xF1\xF0\xB0\xDF\xFA\xFB\xFC\xFD\xFE");
  std::string markers;
  appendCp866AsUtf8("\xFA\xFB\xFC\xFD\xFE\xFF", markers);
  EXPECT_EQ(markers, "·√№¤■\u00A0");
  EXPECT_EQ(cp866ToUnicode(0x41), U'A');
}

}  // namespace
}  // namespace tc
