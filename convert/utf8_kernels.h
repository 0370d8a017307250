// The UTF-8 layer's vector steps: 32 bytes a step over runs of ASCII and of the characters
// whose UTF-8 form is two bytes led by one pair of lead bytes (0xD0 and 0xD1 for the Cyrillic
// letters of code page 866). Each step stops where it meets anything else, and leaves that,
// and the ends of the buffers, to the byte steps, which know every rule.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tc {

// What the vector steps know of a code page.
struct Utf8VectorTables {
  // The even lead byte that, with the next one, leads the most two-byte forms of the page.
  std::uint8_t pairLead = 0;
  // The page's byte by the pair index ((lead & 1) << 6 | (continuation & 0x3F)); 0 where none.
  alignas(16) std::array<std::uint8_t, 128> fromPair{};
  // The pair index of each byte above 0x7F, by byte - 0x80; 0x80 where its form is another.
  alignas(16) std::array<std::uint8_t, 128> toPair{};
};

struct VectorRun {
  std::size_t read = 0;
  std::size_t made = 0;
};

struct LineEnds {
  std::uint64_t count = 0;
  std::size_t behindLast = 0;  // the place behind the last CR or LF, 0 with none
};

struct Utf8Kernels {
  // Decodes whole characters from `in`, which stands at a character's start, into `out`,
  // which may be `in` or lie before it (never ahead of the bytes not yet read).
  VectorRun (*decode)(const Utf8VectorTables& tables, const std::uint8_t* in, std::size_t available,
                      std::uint8_t* out);
  // Encodes code page bytes from `in` into `out`, which has `room` bytes.
  VectorRun (*encode)(const Utf8VectorTables& tables, const std::uint8_t* in, std::size_t available,
                      std::uint8_t* out, std::size_t room);
  // The line ends in `in`: every CR, and every LF but one right behind a CR (`afterCr` says
  // whether the byte before `in` was one).
  LineEnds (*countLineEnds)(const std::uint8_t* in, std::size_t available, bool afterCr);
};

// The vector steps this processor can run, or nothing.
const Utf8Kernels* utf8VectorKernels();

#if defined(TC_AVX2_KERNELS)
namespace utf8avx2 {
extern const Utf8Kernels kernels;
}  // namespace utf8avx2
#endif

}  // namespace tc
