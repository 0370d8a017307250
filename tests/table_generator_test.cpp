// The benchmark's tables: each shape is what it claims, the same seed gives the same bytes,
// the as-written text and the doubled database are each other's conversion, and the
// census that checks the claims counts a known table right.
#include "bench/table_generator.h"

#include <gtest/gtest.h>

#include <string>

#include "bench/shape_claims.h"
#include "bench/table_census.h"
#include "tests/conversion_helpers.h"

namespace tc::bench {
namespace {

// Fixed, so a failing shape fails again with the same bytes on the next run.
constexpr std::uint64_t Seed = 12345;

// Collects a whole table in memory. Equal shape, record count and seed are what let the tests
// below compare two separate calls byte for byte.
std::string generated(Shape shape, std::uint64_t records, std::uint64_t seed = Seed) {
  StringSink sink;
  generate(shape, records, seed, sink);
  return sink.bytes;
}

// Census appears in no parameter, so callers must name it. The table goes in as one write, and
// finish() then hands over the facts counted, whose type depends on the census.
template <class Census>
auto count(const std::string& bytes) {
  Census census;
  census.write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  return census.finish();
}

TEST(TableGenerator, EveryShapeIsWhatItClaims) {
  for (const ShapeInfo& info : allShapes()) {
    SCOPED_TRACE(std::string(info.name));
    const std::string bytes = generated(info.shape, 3000);
    std::vector<std::string> problems =
        info.text ? checkText(info.shape, count<TextCensus>(bytes))
                  : checkDatabase(info.shape, count<DatabaseCensus>(bytes));
    // Compared with an empty list rather than tested for emptiness, so that a failure prints the
    // problems themselves.
    EXPECT_EQ(problems, std::vector<std::string>());
  }
}

TEST(TableGenerator, TheSameSeedGivesTheSameBytes) {
  for (const ShapeInfo& info : allShapes()) {
    SCOPED_TRACE(std::string(info.name));
    EXPECT_EQ(generated(info.shape, 50), generated(info.shape, 50));
    EXPECT_NE(generated(info.shape, 50), generated(info.shape, 50, Seed + 1));
  }
}

TEST(TableGenerator, TheTextShapesConvertToWellFormedDatabases) {
  for (const ShapeInfo& info : allShapes()) {
    if (!info.text) continue;
    SCOPED_TRACE(std::string(info.name));
    testing::Converted database =
        testing::textToBinary(generated(info.shape, 500), TableKind::Database);
    ASSERT_FALSE(database.result.has_value());
    // The shape is a text shape here, yet its claims are checked on the database converted from
    // it, so checkDatabase has to accept text shapes too.
    EXPECT_EQ(checkDatabase(info.shape, count<DatabaseCensus>(database.bytes)),
              std::vector<std::string>());
  }
}

// Both tables come from the same seed and 700 records, so they must hold the same values in the
// same order. A change to how either shape draws its random numbers breaks the match.
TEST(TableGenerator, AsWrittenTextAndDoubledDatabaseAreEachOthersConversion) {
  const std::string text = generated(Shape::AsWritten, 700);
  const std::string database = generated(Shape::DoubledClose, 700);
  testing::expectConverted(testing::Direction::TextToBinary, text, TableKind::Database, database);
  testing::expectConverted(testing::Direction::BinaryToText, database, TableKind::Database, text);
}

TEST(TableGenerator, ASizedTableReachesItsSizeWithItsLastRecord) {
  for (const ShapeInfo& info : allShapes()) {
    SCOPED_TRACE(std::string(info.name));
    StringSink sized;
    const std::uint64_t records = generateSized(info.shape, 100000, Seed, sized);
    EXPECT_GE(sized.bytes.size(), 100000u);
    EXPECT_EQ(sized.bytes, generated(info.shape, records));
    // One record fewer stays below the size, so the count returned is the smallest that reaches
    // it.
    EXPECT_LT(generated(info.shape, records - 1).size(), 100000u);
  }
}

// The table of the format's documentation, counted by hand.
TEST(TableCensus, CountsAKnownDatabase) {
  // The literal is split before "Age" and "12 " because A, 1 and 2 are hex digits and would be
  // read into the escape ahead of them.
  static const char raw[] =
      "DBF\x05\x04Name\xFE\x03\x03"
      "Age\xFD\xFA\xFCIvan \xFC"
      "12 \xFC\xFC\xFA\xFCPe\xFC\xFC\xFB\xFF\xFF\xFF";
  const std::string database(raw, sizeof raw - 1);
  DatabaseFacts facts = count<DatabaseCensus>(database);
  EXPECT_EQ(facts.malformed, "");
  EXPECT_TRUE(facts.trailer);
  EXPECT_EQ(facts.widths, (std::vector<std::uint8_t>{5, 3}));
  EXPECT_EQ(facts.records, 2u);
  // Only Ivan's record counts. The two field marks behind 'Pe' are not a doubled close: the first
  // ends 'Pe', the second ends the empty age.
  EXPECT_EQ(facts.doubledClosed, 1u);
  EXPECT_EQ(facts.values, 4u);
  EXPECT_EQ(facts.cutShort, 2u);  // 'Pe' and the empty age
  EXPECT_EQ(facts.lastClosing, 1u);

  // The whole table is 39 bytes; the first 35 stop just before the end mark, so the trailer is
  // missing.
  EXPECT_NE(count<DatabaseCensus>(database.substr(0, 35)).malformed, "");
  EXPECT_NE(count<DatabaseCensus>(database + "xy").malformed, "");
}

TEST(TableCensus, CountsAKnownText) {
  TextFacts facts =
      count<TextCensus>("Name |Age|\r\n\r\nIvan  12    \r\nPetr\nOlga  7\r\r\nAnna   1 xyz   ");
  EXPECT_TRUE(facts.header);
  EXPECT_EQ(facts.widths, (std::vector<std::uint8_t>{5, 3}));
  EXPECT_EQ(facts.lines, 4u);
  EXPECT_EQ(facts.emptyLines, 2u);  // behind the header, and between the CR and the CR LF
  // Behind the header, the empty line, Ivan's line and the lone CR that follows Olga's.
  EXPECT_EQ(facts.crLf, 4u);
  EXPECT_EQ(facts.lf, 1u);
  EXPECT_EQ(facts.cr, 1u);
  EXPECT_TRUE(facts.lastLineOpen);
  EXPECT_EQ(facts.asWritten, 1u);
  EXPECT_EQ(facts.trailingSpace, 2u);
  // Petr's line has 4 bytes and Olga's 7, while the Age column ends at byte 9.
  EXPECT_EQ(facts.shorter, 2u);
  EXPECT_EQ(facts.longer, 1u);
  // Two for each of the four lines, a missing one included.
  EXPECT_EQ(facts.values, 8u);
  EXPECT_EQ(facts.emptyValues, 1u);  // Petr's missing age
}

// A shape's claims fail on a table of another shape.
TEST(TableCensus, RefusesTablesOfAnotherShape) {
  struct Case {
    Shape claimed, made;
  };
  for (Case c :
       {Case{Shape::Trimmed, Shape::AsWritten}, Case{Shape::LfLineEnds, Shape::AsWritten},
        Case{Shape::AsWritten, Shape::ShortLines}, Case{Shape::Trimmed, Shape::ShortLines},
        Case{Shape::MixedClose, Shape::DoubledClose}, Case{Shape::SingleClose, Shape::MixedClose},
        Case{Shape::CutShort, Shape::SingleClose}}) {
    SCOPED_TRACE(std::string(shapeInfo(c.claimed).name) + " claimed of " +
                 std::string(shapeInfo(c.made).name));
    const std::string bytes = generated(c.made, 500);
    // The made shape picks the census, since it decides whether the bytes are text or a database;
    // the claimed shape only picks the claims held against them.
    std::vector<std::string> problems =
        shapeInfo(c.made).text ? checkText(c.claimed, count<TextCensus>(bytes))
                               : checkDatabase(c.claimed, count<DatabaseCensus>(bytes));
    EXPECT_FALSE(problems.empty());
  }
}

}  // namespace
}  // namespace tc::bench
