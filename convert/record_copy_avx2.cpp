// The record fast paths' loops at 32 bytes a step. This file alone is built for processors
// with AVX2; the loops are only called where the processor has it.
#include <immintrin.h>

#include "convert/record_vectors.h"

namespace tc::bytes32 {

struct Lanes {
  using Vector = __m256i;
  static constexpr std::size_t Width = 32;
  static Vector load(const std::uint8_t* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  }
  static void store(std::uint8_t* at, Vector v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), v);
  }
  static Vector splat(int byte) { return _mm256_set1_epi8(static_cast<char>(byte)); }
  static Vector subtract(Vector a, Vector b) { return _mm256_sub_epi8(a, b); }
  static Vector min(Vector a, Vector b) { return _mm256_min_epu8(a, b); }
  static Vector max(Vector a, Vector b) { return _mm256_max_epu8(a, b); }
  static Vector equal(Vector a, Vector b) { return _mm256_cmpeq_epi8(a, b); }
  static Vector select(Vector mask, Vector ifSet, Vector ifClear) {
    return _mm256_blendv_epi8(ifClear, ifSet, mask);
  }
  static std::uint64_t bits(Vector v) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
  }
};

#include "convert/record_kernels.h"

const RecordKernels kernels{&Kernels<Lanes>::databaseToText, &Kernels<Lanes>::textToDatabase};

}  // namespace tc::bytes32
