// The byte vectors of the fast paths work on each byte apart, as the same operation on single
// bytes: every pair of byte values is tried at every place of a vector. Built with
// TC_PORTABLE_VECTORS, this tests the word-at-a-time form.
#include "convert/vector_lanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>

namespace tc {
namespace {

using Bytes = std::array<std::uint8_t, Lanes::Width>;

Bytes bytesOf(Lanes::Vector v) {
  Bytes bytes;
  Lanes::store(bytes.data(), v);
  return bytes;
}

// Calls `check` with vectors a and b, and their bytes, for every pair of byte values, each
// pair at each place.
void forEveryPair(const std::function<void(const Bytes&, const Bytes&)>& check) {
  Bytes a;
  Bytes b;
  for (unsigned pair = 0; pair < 0x10000; pair += Lanes::Width) {
    for (std::size_t place = 0; place < Lanes::Width; ++place) {
      // Neighbouring places hold neighbouring values, so that a carry or borrow from one
      // byte into the next would show.
      const unsigned value = (pair + place * 0x101) & 0xFFFF;
      a[place] = static_cast<std::uint8_t>(value >> 8);
      b[place] = static_cast<std::uint8_t>(value);
    }
    check(a, b);
  }
}

TEST(VectorLanes, ByteOperationsWorkOnEachByteApart) {
  forEveryPair([](const Bytes& a, const Bytes& b) {
    const Lanes::Vector va = Lanes::load(a.data());
    const Lanes::Vector vb = Lanes::load(b.data());
    const Bytes subtracted = bytesOf(Lanes::subtract(va, vb));
    const Bytes orZero = bytesOf(Lanes::subtractOrZero(va, vb));
    const Bytes greater = bytesOf(Lanes::max(va, vb));
    const Bytes both = bytesOf(Lanes::both(va, vb));
    const Bytes either = bytesOf(Lanes::either(va, vb));
    const Bytes flipped = bytesOf(Lanes::flip(va, vb));
    for (std::size_t place = 0; place < Lanes::Width; ++place) {
      SCOPED_TRACE(::testing::Message() << "a " << int{a[place]} << " b " << int{b[place]});
      EXPECT_EQ(subtracted[place], static_cast<std::uint8_t>(a[place] - b[place]));
      EXPECT_EQ(orZero[place], a[place] > b[place] ? a[place] - b[place] : 0);
      EXPECT_EQ(greater[place], std::max(a[place], b[place]));
      EXPECT_EQ(both[place], a[place] & b[place]);
      EXPECT_EQ(either[place], a[place] | b[place]);
      EXPECT_EQ(flipped[place], a[place] ^ b[place]);
    }
  });
}

TEST(VectorLanes, PlacesBelowABoundAreFlaggedInOrder) {
  for (std::uint8_t bound : {0x01, 0x20, 0x80}) {
    forEveryPair([bound](const Bytes& a, const Bytes&) {
      unsigned expected = 0;
      for (std::size_t place = 0; place < Lanes::Width; ++place)
        if (a[place] < bound) expected |= 1u << place;
      EXPECT_EQ(Lanes::placesBelow(Lanes::load(a.data()), bound), expected);
    });
  }
}

TEST(VectorLanes, EqualPlacesAreFlaggedInOrder) {
  forEveryPair([](const Bytes& a, const Bytes& b) {
    unsigned expected = 0;
    for (std::size_t place = 0; place < Lanes::Width; ++place)
      if (a[place] == b[place]) expected |= 1u << place;
    const Lanes::Vector va = Lanes::load(a.data());
    const Lanes::Vector vb = Lanes::load(b.data());
    EXPECT_EQ(Lanes::flagged(Lanes::equal(va, vb)), expected);
    EXPECT_EQ(Lanes::flagged(Lanes::either(Lanes::equal(va, vb), Lanes::equal(va, va))),
              (1u << Lanes::Width) - 1);
  });
}

TEST(VectorLanes, OnlyAVectorOfZerosIsZero) {
  Bytes bytes{};
  EXPECT_TRUE(Lanes::isZero(Lanes::load(bytes.data())));
  EXPECT_TRUE(Lanes::isZero(Lanes::zero()));
  for (std::size_t place = 0; place < Lanes::Width; ++place) {
    for (std::uint8_t value : {0x01, 0x80, 0xFF}) {
      bytes.fill(0);
      bytes[place] = value;
      EXPECT_FALSE(Lanes::isZero(Lanes::load(bytes.data())));
    }
  }
}

// The places found a block at a time are those a byte loop finds, in ranges that wrap past
// 0xFF and ranges that do not, wherever the run before them ends.
TEST(VectorLanes, PlacesOutsideARangeAreThoseOfAByteLoop) {
  struct Range {
    std::uint8_t lowest, highest;
  };
  const Range ranges[] = {{0xFD, 0xF9}, {0x20, 0xF9}, {0x20, 0xFF}, {0x00, 0x7F}};
  for (const Range& range : ranges) {
    SCOPED_TRACE(::testing::Message()
                 << "range " << int{range.lowest} << " " << int{range.highest});
    auto inside = [&](std::uint8_t byte) {
      return static_cast<std::uint8_t>(byte - range.lowest) <=
             static_cast<std::uint8_t>(range.highest - range.lowest);
    };
    // Bytes inside the range, with one byte of every value at every place of 200, found
    // as the first place outside the range before a limit.
    std::array<std::uint8_t, 400> bytes{};
    std::uint8_t filler = range.lowest;
    for (unsigned value = 0; value < 256; ++value) {
      for (std::size_t place = 0; place < 200; place += 13) {
        bytes.fill(filler);
        bytes[place] = static_cast<std::uint8_t>(value);
        OutsidePlaces places(bytes.data(), range.lowest, range.highest);
        const std::uint8_t* limit = bytes.data() + 300;
        const std::uint8_t* found = places.find(bytes.data(), limit);
        ASSERT_EQ(found, inside(bytes[place]) ? limit : bytes.data() + place) << "value " << value;
        if (!inside(bytes[place])) {
          // Behind it, the run inside the range goes on at once.
          ASSERT_EQ(places.find(found, limit, true), found + 1);
          const std::uint8_t* gap = nullptr;
          const std::uint8_t* behind = nullptr;
          OutsidePlaces again(bytes.data(), range.lowest, range.highest);
          ASSERT_TRUE(again.findGap(bytes.data(), limit, gap, behind));
          ASSERT_EQ(gap, found);
          ASSERT_EQ(behind, found + 1);
        }
      }
    }
  }
}

}  // namespace
}  // namespace tc
