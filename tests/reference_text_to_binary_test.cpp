// Every path of the text-to-binary conversion gives what the reference gives: whole reads,
// where the line copies take what they can, reads in pieces, where lines stand across the
// reads' ends, and the byte steps alone; on tables as written, and on texts of stray bytes.
#include "tests/reference_text_to_binary.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/conversion_helpers.h"

namespace tc {
namespace {

bool headerFault(ContentProblem problem) {
  return problem == ContentProblem::HeaderUnterminated || problem == ContentProblem::CellTooWide ||
         problem == ContentProblem::TooManyCells;
}

void expectAsReference(const std::string& text, TableKind kind) {
  const testing::ReferenceTable reference = testing::referenceTextToBinary(text, kind);
  for (std::size_t piece : {0, 1, 3, 5}) {
    SCOPED_TRACE("piece size " + std::to_string(piece));
    const testing::Converted product =
        piece == testing::StepsPieces
            ? testing::bySteps(testing::Direction::TextToBinary, text, kind)
            : testing::textToBinary(text, kind, piece);
    ASSERT_EQ(product.result.has_value(), reference.refused.has_value());
    if (product.result) {
      // Which fault of the header is told depends on how far its first line went.
      if (!headerFault(*reference.refused) || !headerFault(product.result->problem)) {
        EXPECT_EQ(product.result->problem, *reference.refused);
      }
      continue;
    }
    EXPECT_EQ(product.bytes, reference.bytes);
  }
}

// Texts as people and programs leave them: a header of a few cells, then lines of any length
// with spaces, bars, tabs, line ends of every kind and now and then a marker byte.
std::string strayText(std::mt19937& random) {
  auto number = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
  static const std::string Header = "ab |  |||\r\n";
  static const std::string Body = "ab  |x\xE0\r\n\r\n\t\n\r";
  std::string text;
  const int cells = number(1, 4);
  for (int cell = 0; cell < cells; ++cell) {
    text += std::string(static_cast<std::size_t>(number(0, 4)), 'a' + static_cast<char>(cell));
    if (number(0, 5) == 0) text += Header[static_cast<std::size_t>(number(0, 10))];
    text += '|';
  }
  if (number(0, 3) > 0) text += "\r\n";
  const int bytes = number(0, 80);
  for (int i = 0; i < bytes; ++i) text += Body[static_cast<std::size_t>(number(0, 13))];
  if (number(0, 40) == 0) text += '\xFC';
  return text;
}

TEST(ReferenceTextToBinary, StrayTexts) {
  std::mt19937 random(3201);
  for (int i = 0; i < 3000; ++i) {
    const std::string text = strayText(random);
    SCOPED_TRACE(::testing::PrintToString(text));
    expectAsReference(text, i % 5 == 0 ? TableKind::Pattern : TableKind::Database);
  }
}

// Long tables, whose lines the copies take a run at a time, with a stray line now and then.
TEST(ReferenceTextToBinary, TablesAsWritten) {
  std::mt19937 random(3202);
  auto number = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
  for (int table = 0; table < 40; ++table) {
    const int fields = number(1, 8);
    std::vector<int> widths;
    std::string text;
    for (int field = 0; field < fields; ++field) {
      widths.push_back(number(0, 4) == 0 ? 0 : number(1, 30));
      text += std::string(static_cast<std::size_t>(widths.back()), 'N') + "|";
    }
    text += "\r\n\r\n";
    const int lines = number(1, 400);
    for (int line = 0; line < lines; ++line) {
      for (int width : widths) {
        std::string value(static_cast<std::size_t>(number(0, width)), 'v');
        value.resize(static_cast<std::size_t>(width), ' ');
        text += value + (number(0, 50) == 0 ? "x" : " ");
      }
      if (number(0, 30) == 0) text.resize(text.size() - static_cast<std::size_t>(number(0, 5)));
      text += number(0, 20) == 0 ? "\n" : "\r\n";
    }
    if (number(0, 1) == 0) text.resize(text.size() - 2);
    SCOPED_TRACE("table " + std::to_string(table));
    expectAsReference(text, TableKind::Database);
  }
}

// The limits on endless input, where the reference states them too.
TEST(ReferenceTextToBinary, Limits) {
  expectAsReference(std::string(70000, '\t'), TableKind::Pattern);
  expectAsReference("A|\r\n" + std::string(70000, 'x'), TableKind::Database);
  expectAsReference("A|\r\nx " + std::string(65536, 'y') + "\r\n", TableKind::Database);
}

}  // namespace
}  // namespace tc
