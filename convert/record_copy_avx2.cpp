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
  static Vector zero() { return _mm256_setzero_si256(); }
  static Vector subtract(Vector a, Vector b) { return _mm256_sub_epi8(a, b); }
  static Vector subtractOrZero(Vector a, Vector b) { return _mm256_subs_epu8(a, b); }
  static Vector max(Vector a, Vector b) { return _mm256_max_epu8(a, b); }
  static Vector either(Vector a, Vector b) { return _mm256_or_si256(a, b); }
  static Vector flip(Vector a, Vector b) { return _mm256_xor_si256(a, b); }
  static bool isZero(Vector v) { return _mm256_testz_si256(v, v) != 0; }
};

#include "convert/record_kernels.h"

const RecordKernels kernels{&Kernels<Lanes>::databaseToText, &Kernels<Lanes>::textToDatabase};

}  // namespace tc::bytes32
