// The byte vectors of the record fast paths: SSE2 on x86-64, where every processor has it,
// and eight bytes in a 64-bit word everywhere else (or wherever TC_PORTABLE_VECTORS asks for
// it). Both give the same results; the loops are written once against `Lanes`.
//
// Lanes provides: Vector, Width (bytes), load, store, zero, repeat (one byte in every place),
// subtract, subtractOrZero (unsigned, saturating at 0), max (unsigned), both (and), either
// (or), flip (xor), isZero, and placesBelow (a bit for each place, the first place's lowest,
// set where the byte is below a bound that is a power of two); equal (the places of equal
// bytes flagged, to be combined with either) and flagged (the bits of flagged places).
// OutsidePlaces, below them, finds where runs of bytes in a range end with them.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && !defined(TC_PORTABLE_VECTORS)
#include <emmintrin.h>
#endif

namespace tc {

#if defined(__SSE2__) && !defined(TC_PORTABLE_VECTORS)

struct Lanes {
  using Vector = __m128i;
  static constexpr std::size_t Width = 16;
  static Vector load(const std::uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  }
  static void store(std::uint8_t* at, Vector v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v);
  }
  static Vector zero() { return _mm_setzero_si128(); }
  static Vector repeat(std::uint8_t byte) { return _mm_set1_epi8(static_cast<char>(byte)); }
  static Vector subtract(Vector a, Vector b) { return _mm_sub_epi8(a, b); }
  static Vector subtractOrZero(Vector a, Vector b) { return _mm_subs_epu8(a, b); }
  static Vector max(Vector a, Vector b) { return _mm_max_epu8(a, b); }
  static Vector both(Vector a, Vector b) { return _mm_and_si128(a, b); }
  static Vector either(Vector a, Vector b) { return _mm_or_si128(a, b); }
  static Vector flip(Vector a, Vector b) { return _mm_xor_si128(a, b); }
  static bool isZero(Vector v) { return _mm_movemask_epi8(_mm_cmpeq_epi8(v, zero())) == 0xFFFF; }
  static Vector equal(Vector a, Vector b) { return _mm_cmpeq_epi8(a, b); }
  static unsigned flagged(Vector v) { return static_cast<unsigned>(_mm_movemask_epi8(v)); }
  static unsigned placesBelow(Vector v, std::uint8_t bound) {
    // A byte is below the bound where the smaller of it and bound - 1 is the byte itself.
    const Vector highest = _mm_set1_epi8(static_cast<char>(bound - 1));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, highest), v)));
  }
};

#else

// A word holds the bytes of eight places, the first place in its lowest byte whatever the
// byte order, so that "the first place" is the lowest flagged byte. Each operation works on
// the eight bytes apart, with no carry or borrow from one into the next.
struct Lanes {
  using Vector = std::uint64_t;
  static constexpr std::size_t Width = 8;
  static constexpr Vector Ones = 0x0101010101010101;
  static constexpr Vector Highs = Ones * 0x80;

  static Vector load(const std::uint8_t* at) {
    Vector v;
    std::memcpy(&v, at, sizeof v);
    if constexpr (std::endian::native == std::endian::big) v = byteSwapped(v);
    return v;
  }
  static void store(std::uint8_t* at, Vector v) {
    if constexpr (std::endian::native == std::endian::big) v = byteSwapped(v);
    std::memcpy(at, &v, sizeof v);
  }
  static Vector zero() { return 0; }
  static Vector repeat(std::uint8_t byte) { return Ones * byte; }
  static Vector subtract(Vector a, Vector b) {
    // Each byte's low seven bits apart, its top bit put back by the xor.
    return ((a | Highs) - (b & ~Highs)) ^ ((a ^ ~b) & Highs);
  }
  static Vector subtractOrZero(Vector a, Vector b) { return subtract(a, b) & ~below(a, b); }
  static Vector max(Vector a, Vector b) {
    const Vector smaller = below(a, b);
    return (a & ~smaller) | (b & smaller);
  }
  static Vector both(Vector a, Vector b) { return a & b; }
  static Vector either(Vector a, Vector b) { return a | b; }
  static Vector flip(Vector a, Vector b) { return a ^ b; }
  static bool isZero(Vector v) { return v == 0; }
  // The top bit of each byte where a and b are equal: where their xor is zero, adding 0x7F to
  // its low seven bits carries into no top bit.
  static Vector equal(Vector a, Vector b) {
    const Vector x = a ^ b;
    return ~(((x & ~Highs) + ~Highs) | x) & Highs;
  }
  static unsigned flagged(Vector v) {
    return static_cast<unsigned>((((v & Highs) >> 7) * 0x0102040810204080) >> 56);
  }
  static unsigned placesBelow(Vector v, std::uint8_t bound) {
    // A byte is below a power of two where none of its bits from there up is set; adding
    // 0x7F to the low seven bits of a byte carries into its top bit where any is set.
    const Vector high = v & (Ones * static_cast<std::uint8_t>(-bound));
    const Vector below = ~((((high & ~Highs) + ~Highs) | high) & Highs) & Highs;
    // The top bits gathered, the first place's into bit 0.
    return static_cast<unsigned>(((below >> 7) * 0x0102040810204080) >> 56);
  }

 private:
  // 0xFF in each byte where a is below b: the borrow out of that byte's a - b.
  static Vector below(Vector a, Vector b) {
    const Vector borrow = ((~a & b) | (~(a ^ b) & subtract(a, b))) & Highs;
    return (borrow >> 7) * 0xFF;
  }
  static Vector byteSwapped(Vector v) { return __builtin_bswap64(v); }
};

#endif

// Nonzero in each byte that lies outside the range of `span + 1` values from `first` on,
// wrapping past 0xFF: b is inside where (b - first) mod 256 <= span.
inline Lanes::Vector outsideRange(Lanes::Vector bytes, Lanes::Vector first, Lanes::Vector span) {
  return Lanes::subtractOrZero(Lanes::subtract(bytes, first), span);
}

// The places whose bytes lie outside a range (as for outsideRange), found a block of 64 bytes at
// a time and kept as a mask of the block: most finds then take a few operations on a word and
// no load of the bytes, however short the runs between such places. The places asked about
// never move back, and the caller sees that a whole block can be read from each place a block
// is taken from: from every place before the `limit` of a find.
class OutsidePlaces {
 public:
  static constexpr std::size_t Block = 64;

  OutsidePlaces(const std::uint8_t* from, std::uint8_t lowest, std::uint8_t highest)
      : first_(Lanes::repeat(lowest)),
        span_(Lanes::repeat(static_cast<std::uint8_t>(highest - lowest))) {
    take(from);
  }

  // The first place from `from` on whose byte lies outside the range (`inside`: inside it),
  // or `limit` when none comes before it.
  const std::uint8_t* find(const std::uint8_t* from, const std::uint8_t* limit,
                           bool inside = false) {
    // Blocks follow each other, so that each byte is looked at once.
    if (const auto behind = static_cast<std::size_t>(from - at_); behind >= Block)
      take(at_ + behind / Block * Block);
    const std::uint64_t flip = inside ? ~std::uint64_t{0} : 0;
    for (;;) {
      const std::uint64_t ahead = (places_ ^ flip) >> (from - at_);
      if (ahead != 0) return std::min(from + std::countr_zero(ahead), limit);
      from = at_ + Block;
      if (from >= limit) return limit;
      take(from);
    }
  }

  // For a run inside the range from `from`: the place where it ends, and the first place
  // behind that inside the range again; false when they do not come before `limit`.
  bool findGap(const std::uint8_t* from, const std::uint8_t* limit, const std::uint8_t*& gap,
               const std::uint8_t*& behind) {
    // Mostly both lie in the block at hand.
    if (const auto offset = static_cast<std::size_t>(from - at_); offset < Block) {
      if (const std::uint64_t ahead = places_ >> offset; ahead != 0) {
        const auto toGap = static_cast<std::size_t>(std::countr_zero(ahead));
        if (const std::uint64_t back = ~places_ >> (offset + toGap); back != 0) {
          gap = from + toGap;
          behind = gap + std::countr_zero(back);
          return behind < limit;
        }
      }
    }
    gap = find(from, limit);
    behind = find(gap, limit, true);
    return behind < limit;
  }

  // The block the last find looked at, from its first byte: its places are known at once.
  const std::uint8_t* block() const { return at_; }
  // The mask of one block: bit i for the byte at `block` + i, set where it lies outside.
  static std::uint64_t placesIn(const std::uint8_t* block, Lanes::Vector first,
                                Lanes::Vector span) {
    constexpr unsigned AllPlaces = (1u << Lanes::Width) - 1;
    std::uint64_t places = 0;
    for (std::size_t place = 0; place < Block; place += Lanes::Width) {
      const Lanes::Vector outside = outsideRange(Lanes::load(block + place), first, span);
      places |= std::uint64_t{~Lanes::placesBelow(outside, 1) & AllPlaces} << place;
    }
    return places;
  }

 private:
  void take(const std::uint8_t* from) {
    at_ = from;
    places_ = placesIn(from, first_, span_);
  }

  Lanes::Vector first_;
  Lanes::Vector span_;
  const std::uint8_t* at_ = nullptr;
  std::uint64_t places_ = 0;  // bit i for the byte at at_ + i
};

}  // namespace tc
