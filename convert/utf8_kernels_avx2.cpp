// The UTF-8 layer's vector steps with AVX2. This file alone is built for processors with
// AVX2; its steps are only called where the processor has it.
#include <immintrin.h>

#include <cstring>

#include "convert/utf8_kernels.h"

namespace tc::utf8avx2 {
namespace {

// For each 8-bit mask of bytes to keep out of 8: the shuffle that moves them to the front
// (0x80 clears the places behind them), and how many they are.
struct Compaction {
  std::array<std::uint64_t, 256> shuffle{};
  std::array<std::uint8_t, 256> count{};
};

constexpr Compaction makeCompaction() {
  Compaction compaction;
  for (unsigned mask = 0; mask < 256; ++mask) {
    std::uint64_t shuffle = 0;
    unsigned kept = 0;
    for (unsigned place = 0; place < 8; ++place) {
      if ((mask >> place & 1) != 0) shuffle |= std::uint64_t{place} << (8 * kept++);
    }
    for (unsigned place = kept; place < 8; ++place) shuffle |= std::uint64_t{0x80} << (8 * place);
    compaction.shuffle[mask] = shuffle;
    compaction.count[mask] = static_cast<std::uint8_t>(kept);
  }
  return compaction;
}
constexpr Compaction Compactions = makeCompaction();

// Each odd place of 16 set from the 8 bits of `mask`, the even places all set: which bytes of
// 8 two-byte forms to keep when only the marked ones are two bytes long.
constexpr std::array<std::uint16_t, 256> makeSpreads() {
  std::array<std::uint16_t, 256> spreads{};
  for (unsigned mask = 0; mask < 256; ++mask) {
    unsigned spread = 0x5555;
    for (unsigned bit = 0; bit < 8; ++bit) spread |= (mask >> bit & 1) << (2 * bit + 1);
    spreads[mask] = static_cast<std::uint16_t>(spread);
  }
  return spreads;
}
constexpr std::array<std::uint16_t, 256> Spreads = makeSpreads();

__m256i load(const std::uint8_t* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}
void store(std::uint8_t* at, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), v);
}
std::uint32_t maskOf(__m256i v) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
}
__m256i bytes(int value) {
  return _mm256_set1_epi8(static_cast<char>(value));
}

// A 128-entry table in eight vectors of 16, each in both lanes. The vector of part p holds
// part p xor part p - 1: looking an index up in every part with the index moved down by 16 for
// each part, the parts above the index's own give 0 (pshufb clears where the top bit is set)
// and the xor of those up to its own leaves the entry.
struct Table128 {
  explicit Table128(const std::array<std::uint8_t, 128>& table) {
    __m128i below = _mm_setzero_si128();
    for (std::size_t part = 0; part < 8; ++part) {
      const __m128i here =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(table.data() + 16 * part));
      parts[part] = _mm256_broadcastsi128_si256(_mm_xor_si128(here, below));
      below = here;
    }
  }
  // The entries at `index`, each byte below 128.
  __m256i look(__m256i index) const {
    __m256i found = _mm256_shuffle_epi8(parts[0], index);
    for (int part = 1; part < 8; ++part) {
      index = _mm256_sub_epi8(index, bytes(16));
      found = _mm256_xor_si256(found, _mm256_shuffle_epi8(parts[part], index));
    }
    return found;
  }
  __m256i parts[8];
};

// Writes the bytes of `lane` that `keep` marks, in order, at `out`; writes 16 bytes there in
// all and returns how many count.
std::size_t compact(__m128i lane, unsigned keep, std::uint8_t* out) {
  const unsigned low = keep & 0xFF;
  const unsigned high = keep >> 8 & 0xFF;
  // The second 8 take their bytes from the upper half of the lane.
  const std::uint64_t upper = Compactions.shuffle[high] + 0x0808080808080808;
  const __m128i shuffle = _mm_set_epi64x(static_cast<long long>(upper),
                                         static_cast<long long>(Compactions.shuffle[low]));
  const __m128i packed = _mm_shuffle_epi8(lane, shuffle);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), packed);
  const std::size_t first = Compactions.count[low];
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + first), _mm_unpackhi_epi64(packed, packed));
  return first + Compactions.count[high];
}

VectorRun decode(const Utf8VectorTables& tables, const std::uint8_t* in, std::size_t available,
                 std::uint8_t* out) {
  const Table128 fromPair(tables.fromPair);
  const __m256i pairLead = bytes(tables.pairLead);
  std::size_t read = 0;
  std::size_t made = 0;
  // A step reads 33 bytes: the continuation behind a lead in the last place comes with it.
  while (read + 33 <= available) {
    const __m256i x = load(in + read);
    const std::uint32_t high = maskOf(x);
    if (high == 0) {
      store(out + made, x);
      read += 32;
      made += 32;
      continue;
    }
    const __m256i next = load(in + read + 1);
    const __m256i leads = _mm256_cmpeq_epi8(_mm256_and_si256(x, bytes(0xFE)), pairLead);
    const std::uint32_t lead = maskOf(leads);
    const std::uint32_t continuation =
        maskOf(_mm256_cmpeq_epi8(_mm256_and_si256(x, bytes(0xC0)), bytes(0x80)));
    // Every byte ASCII, a lead of the pair, or the continuation right behind one.
    if ((~high | lead | continuation) != 0xFFFFFFFF || continuation != lead << 1) break;
    const std::uint32_t lastLead = lead >> 31;
    if (lastLead != 0 && (in[read + 32] & 0xC0) != 0x80) break;
    const __m256i index = _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(x, bytes(1)), 6),
                                          _mm256_and_si256(next, bytes(0x3F)));
    const __m256i value = fromPair.look(index);
    if ((maskOf(_mm256_cmpeq_epi8(value, _mm256_setzero_si256())) & lead) != 0) break;
    const __m256i decoded = _mm256_blendv_epi8(x, value, leads);
    const std::uint32_t keep = ~continuation;
    made += compact(_mm256_castsi256_si128(decoded), keep & 0xFFFF, out + made);
    made += compact(_mm256_extracti128_si256(decoded, 1), keep >> 16, out + made);
    read += 32 + lastLead;
  }
  return {read, made};
}

VectorRun encode(const Utf8VectorTables& tables, const std::uint8_t* in, std::size_t available,
                 std::uint8_t* out, std::size_t room) {
  const Table128 toPair(tables.toPair);
  const __m256i pairLead = bytes(tables.pairLead);
  std::size_t read = 0;
  std::size_t made = 0;
  // A step writes 64 bytes at most.
  while (read + 32 <= available && made + 64 <= room) {
    const __m256i x = load(in + read);
    const std::uint32_t high = maskOf(x);
    if (high == 0) {
      store(out + made, x);
      read += 32;
      made += 32;
      continue;
    }
    const __m256i index = toPair.look(_mm256_and_si256(x, bytes(0x7F)));
    if ((maskOf(index) & high) != 0) break;  // a byte whose form is another
    const __m256i highs = _mm256_cmpgt_epi8(_mm256_setzero_si256(), x);
    const __m256i first = _mm256_blendv_epi8(
        x, _mm256_or_si256(pairLead, _mm256_and_si256(_mm256_srli_epi16(index, 6), bytes(1))),
        highs);
    const __m256i second = _mm256_or_si256(_mm256_and_si256(index, bytes(0x3F)), bytes(0x80));
    // Per lane, the forms of its first 8 bytes and of its last 8.
    const __m256i early = _mm256_unpacklo_epi8(first, second);
    const __m256i late = _mm256_unpackhi_epi8(first, second);
    made += compact(_mm256_castsi256_si128(early), Spreads[high & 0xFF], out + made);
    made += compact(_mm256_castsi256_si128(late), Spreads[high >> 8 & 0xFF], out + made);
    made += compact(_mm256_extracti128_si256(early, 1), Spreads[high >> 16 & 0xFF], out + made);
    made += compact(_mm256_extracti128_si256(late, 1), Spreads[high >> 24], out + made);
    read += 32;
  }
  return {read, made};
}

}  // namespace

LineEnds countLineEnds(const std::uint8_t* in, std::size_t available, bool afterCr) {
  LineEnds ends;
  std::uint32_t crBefore = afterCr ? 1 : 0;
  std::size_t at = 0;
  for (; at + 32 <= available; at += 32) {
    const __m256i x = load(in + at);
    const std::uint32_t cr = maskOf(_mm256_cmpeq_epi8(x, bytes('\r')));
    const std::uint32_t lf = maskOf(_mm256_cmpeq_epi8(x, bytes('\n')));
    if ((cr | lf) == 0) {
      crBefore = 0;
      continue;
    }
    ends.count += static_cast<std::uint64_t>(__builtin_popcount(cr) +
                                             __builtin_popcount(lf & ~(cr << 1 | crBefore)));
    ends.behindLast = at + 32 - static_cast<std::size_t>(__builtin_clz(cr | lf));
    crBefore = cr >> 31;
  }
  for (; at < available; ++at) {
    const std::uint8_t byte = in[at];
    if (byte == '\r' || (byte == '\n' && crBefore == 0)) ++ends.count;
    if (byte == '\r' || byte == '\n') ends.behindLast = at + 1;
    crBefore = byte == '\r' ? 1 : 0;
  }
  return ends;
}

extern const Utf8Kernels kernels;
const Utf8Kernels kernels{&decode, &encode, &countLineEnds};

}  // namespace tc::utf8avx2
