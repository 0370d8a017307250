// Our code page tables against the system's converter, all 256 bytes both ways, and the
// tables the UTF-8 layer builds from them.
#include "formats/code_pages.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <optional>
#include <set>
#include <string>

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

TEST(CodePagesTest, AgreeWithTheSystemConverterBothWays) {
  for (auto [page, name] : {std::pair{CodePage::Cp866, "CP866"}, {CodePage::Cp437, "CP437"}}) {
    SCOPED_TRACE(name);
    Iconv toUtf8("UTF-8", name);
    Iconv fromUtf8(name, "UTF-8");
    if (!toUtf8.available() || !fromUtf8.available())
      GTEST_SKIP() << "iconv has no converter for " << name << " here";
    for (int byte = 0; byte < 256; ++byte) {
      SCOPED_TRACE(byte);
      const std::string single(1, static_cast<char>(byte));
      const std::string utf8 = utf8Of(toUnicode(page, static_cast<std::uint8_t>(byte)));
      EXPECT_EQ(toUtf8.convert(single), utf8);
      EXPECT_EQ(fromUtf8.convert(utf8), single);
    }
  }
}

TEST(CodePagesTest, EveryHighByteHasItsOwnCharacterAndComesBack) {
  for (CodePage page : {CodePage::Cp866, CodePage::Cp437}) {
    std::set<char32_t> seen;
    for (int byte = 0x80; byte < 256; ++byte) {
      const char32_t point = toUnicode(page, static_cast<std::uint8_t>(byte));
      EXPECT_GE(point, 0x80u);
      seen.insert(point);
      EXPECT_EQ(codePageByte(page, point), byte);
    }
    EXPECT_EQ(seen.size(), 128u);
  }
  EXPECT_EQ(codePageByte(CodePage::Cp866, U'é'), std::nullopt);
  EXPECT_EQ(codePageByte(CodePage::Cp437, U'Ж'), std::nullopt);
}

}  // namespace
}  // namespace tc
