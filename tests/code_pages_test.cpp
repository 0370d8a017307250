// Our code page tables against the system's converter, all 256 bytes both ways, and the
// tables the UTF-8 layer builds from them.
#include "formats/code_pages.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "convert/utf8_text.h"

namespace tc {
namespace {

// One conversion by iconv(3); nothing when it refuses the input.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
  ~Iconv() {
    if (available()) iconv_close(handle_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool available() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  std::optional<std::string> convert(const std::string& input) {
    iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    std::string in = input;
    char out[16];
    char* inNext = in.data();
    std::size_t inLeft = in.size();
    char* outNext = out;
    std::size_t outLeft = sizeof out;
    if (iconv(handle_, &inNext, &inLeft, &outNext, &outLeft) == static_cast<std::size_t>(-1))
      return std::nullopt;
    return std::string(out, static_cast<std::size_t>(outNext - out));
  }

 private:
  iconv_t handle_;
};

std::string utf8Of(char32_t point) {
  std::uint8_t bytes[MaxUtf8Length];
  return std::string(reinterpret_cast<const char*>(bytes), encodeUtf8(point, bytes));
}

std::string iconvName(CodePage page) {
  return "CP" + std::to_string(codePageNumber(page));
}

// Every byte converts as iconv converts it, or is refused where iconv refuses it; every
// character of the first plane is taken to the byte iconv gives it, or refused where iconv
// refuses it (the bytes below 0x80 being ASCII, control bytes included).
TEST(CodePagesTest, AgreeWithTheSystemConverterBothWays) {
  std::vector<std::string> skipped;
  for (CodePage page : AllCodePages) {
    const std::string name = iconvName(page);
    SCOPED_TRACE(name);
    Iconv toUtf8("UTF-8", name.c_str());
    Iconv fromUtf8(name.c_str(), "UTF-8");
    if (!toUtf8.available() || !fromUtf8.available()) {
      skipped.push_back(name);
      continue;
    }
    for (int byte = 0; byte < 256; ++byte) {
      SCOPED_TRACE(byte);
      const std::string single(1, static_cast<char>(byte));
      const char32_t point = toUnicode(page, static_cast<std::uint8_t>(byte));
      if (point == 0 && byte != 0) {
        EXPECT_EQ(toUtf8.convert(single), std::nullopt);
        continue;
      }
      const std::string utf8 = utf8Of(point);
      EXPECT_EQ(toUtf8.convert(single), utf8);
      EXPECT_EQ(fromUtf8.convert(utf8), single);
    }
    for (char32_t point = 0x80; point < 0x10000; ++point) {
      if (point >= 0xD800 && point < 0xE000) continue;
      const std::optional<std::string> byte = fromUtf8.convert(utf8Of(point));
      const std::optional<std::uint8_t> ours = codePageByte(page, point);
      ASSERT_EQ(byte.has_value(), ours.has_value()) << std::hex << std::uint32_t{point};
      if (ours) {
        EXPECT_EQ(*byte, std::string(1, static_cast<char>(*ours)));
      }
    }
  }
  for (const std::string& name : skipped)
    std::cout << "skipped: the system's iconv has no " << name << "\n";
  if (skipped.size() == AllCodePages.size()) GTEST_SKIP() << "iconv knows none of the pages";
}

TEST(CodePagesTest, EveryHighByteHasItsOwnCharacterAndComesBack) {
  for (CodePage page : AllCodePages) {
    SCOPED_TRACE(codePageNumber(page));
    std::set<char32_t> seen;
    int without = 0;
    for (int byte = 0x80; byte < 256; ++byte) {
      const char32_t point = toUnicode(page, static_cast<std::uint8_t>(byte));
      if (point == 0) {
        ++without;
        continue;
      }
      EXPECT_GE(point, 0x80u);
      seen.insert(point);
      EXPECT_EQ(codePageByte(page, point), byte);
    }
    EXPECT_EQ(seen.size() + static_cast<std::size_t>(without), 128u);
    // Only 857 and 869 leave bytes without characters; every marker byte has one.
    EXPECT_EQ(without, page == CodePage::Cp857 ? 3 : page == CodePage::Cp869 ? 9 : 0);
    for (int byte = 0xFA; byte < 256; ++byte)
      EXPECT_NE(toUnicode(page, static_cast<std::uint8_t>(byte)), 0u);
  }
  EXPECT_EQ(codePageByte(CodePage::Cp866, U'é'), std::nullopt);
  EXPECT_EQ(codePageByte(CodePage::Cp437, U'Ж'), std::nullopt);
}

}  // namespace
}  // namespace tc
