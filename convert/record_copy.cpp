// The layouts of the record fast paths, and the choice of the loops' vector width: bytes one
// at a time anywhere, SSE2 on every x86-64 processor, AVX2 where the processor has it.
#include "convert/record_copy.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <atomic>

#include "convert/record_vectors.h"

namespace tc {
namespace bytes1 {

struct Lanes {
  using Vector = std::uint8_t;
  static constexpr std::size_t Width = 1;
  static Vector load(const std::uint8_t* at) { return *at; }
  static void store(std::uint8_t* at, Vector v) { *at = v; }
  static Vector splat(int byte) { return static_cast<Vector>(byte); }
  static Vector subtract(Vector a, Vector b) { return static_cast<Vector>(a - b); }
  static Vector min(Vector a, Vector b) { return a < b ? a : b; }
  static Vector max(Vector a, Vector b) { return a < b ? b : a; }
  static Vector equal(Vector a, Vector b) { return a == b ? 0xFF : 0; }
  static Vector select(Vector mask, Vector ifSet, Vector ifClear) {
    return static_cast<Vector>((mask & ifSet) | (~mask & ifClear));
  }
  static std::uint64_t bits(Vector v) { return v & 1u; }
};

#include "convert/record_kernels.h"

const RecordKernels kernels{&Kernels<Lanes>::databaseToText, &Kernels<Lanes>::textToDatabase};

}  // namespace bytes1

#if defined(__SSE2__)
namespace bytes16 {

struct Lanes {
  using Vector = __m128i;
  static constexpr std::size_t Width = 16;
  static Vector load(const std::uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  }
  static void store(std::uint8_t* at, Vector v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v);
  }
  static Vector splat(int byte) { return _mm_set1_epi8(static_cast<char>(byte)); }
  static Vector subtract(Vector a, Vector b) { return _mm_sub_epi8(a, b); }
  static Vector min(Vector a, Vector b) { return _mm_min_epu8(a, b); }
  static Vector max(Vector a, Vector b) { return _mm_max_epu8(a, b); }
  static Vector equal(Vector a, Vector b) { return _mm_cmpeq_epi8(a, b); }
  static Vector select(Vector mask, Vector ifSet, Vector ifClear) {
    return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
  }
  static std::uint64_t bits(Vector v) { return static_cast<std::uint32_t>(_mm_movemask_epi8(v)); }
};

// The same loops again, built for this width.
#include "convert/record_kernels.h"  // NOLINT(readability-duplicate-include)

const RecordKernels kernels{&Kernels<Lanes>::databaseToText, &Kernels<Lanes>::textToDatabase};

}  // namespace bytes16
#endif

namespace {

std::atomic<VectorWidth> widthLimit{VectorWidth::Bytes32};

VectorWidth chosenWidth() {
  VectorWidth limit = widthLimit.load(std::memory_order_relaxed);
  VectorWidth widest = widestVectorWidth();
  return limit < widest ? limit : widest;
}

const RecordKernels& kernelsFor(VectorWidth width) {
  switch (width) {
#if defined(TC_AVX2_KERNELS)
    case VectorWidth::Bytes32:
      return bytes32::kernels;
#endif
#if defined(__SSE2__)
    case VectorWidth::Bytes16:
      return bytes16::kernels;
#endif
    default:
      return bytes1::kernels;
  }
}

std::size_t bytesOf(VectorWidth width) {
  return width == VectorWidth::Bytes32 ? 32 : width == VectorWidth::Bytes16 ? 16 : 1;
}

// Masks for `tested` bytes, in vectors of `width` bytes.
std::vector<ChunkMasks> chunkMasks(std::size_t tested, std::size_t width) {
  std::vector<ChunkMasks> masks((tested + width - 1) / width);
  for (std::size_t at = 0; at < tested; ++at)
    masks[at / width].tested |= std::uint32_t{1} << (at % width);
  return masks;
}

}  // namespace

VectorWidth widestVectorWidth() {
#if defined(TC_AVX2_KERNELS)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return VectorWidth::Bytes32;
#endif
#if defined(__SSE2__)
  return VectorWidth::Bytes16;
#else
  return VectorWidth::Bytes1;
#endif
}

void limitVectorWidth(VectorWidth width) {
  widthLimit.store(width, std::memory_order_relaxed);
}

DatabaseRecordLayout::DatabaseRecordLayout(const FieldWidths& widths) : width_(chosenWidth()) {
  std::size_t length = 0;
  for (int field = 0; field < widths.count(); ++field) length += 1 + std::size_t{widths[field]};
  const std::size_t stride = length + 3;
  const std::size_t width = bytesOf(width_);
  masks_ = chunkMasks(stride, width);
  auto set = [&](std::size_t at, bool fieldMark) {
    const std::uint32_t bit = std::uint32_t{1} << (at % width);
    masks_[at / width].marks |= bit;
    if (fieldMark) masks_[at / width].fieldMarks |= bit;
  };
  std::size_t offset = 0;
  for (int field = 0; field < widths.count(); ++field) {
    set(offset, true);
    offset += 1 + std::size_t{widths[field]};
  }
  set(length, true);  // the two closing marks
  set(length + 1, true);
  set(length + 2, false);  // the next RecordMark
  plan_ = Plan{stride, masks_.size(), masks_.data()};
}

CopiedRun DatabaseRecordLayout::copyToText(std::span<const std::uint8_t> records,
                                           std::span<std::uint8_t> text) const {
  return kernelsFor(width_).databaseToText(plan_, records.data(), records.size(), text.data(),
                                           text.size());
}

TextLineLayout::TextLineLayout(const FieldWidths& widths) : width_(chosenWidth()) {
  std::size_t length = 0;
  std::size_t valueEnd = 0;
  int lastValue = -1;
  for (int field = 0; field < widths.count(); ++field) {
    if (widths[field] > 0) {
      lastValue = field;
      valueEnd = length + widths[field];
    }
    length += std::size_t{widths[field]} + 1;
  }
  // The separators and empty values behind the last value, then the doubled closing mark.
  marksAfterValues_ = static_cast<std::size_t>(widths.count() - 1 - lastValue) + 2;
  separators_.assign(length + RecordCopySlack, 0);
  std::size_t offset = 0;
  for (int field = 0; field < widths.count(); ++field) {
    offset += widths[field];
    if (offset < valueEnd) separators_[offset] = 0xFF;
    ++offset;
  }
  // Between two records: the marks behind the last value, then RecordMark and the first
  // FieldMark of the next. They are copied a vector at a time.
  prefix_.assign(marksAfterValues_, FieldMark);
  prefix_.push_back(RecordMark);
  prefix_.push_back(FieldMark);
  const std::size_t prefixLength = prefix_.size();
  prefix_.resize(prefixLength + RecordCopySlack);
  masks_ = chunkMasks(length - 1, bytesOf(width_));
  plan_ = Plan{length,         valueEnd,    masks_.size(), masks_.data(), separators_.data(),
               prefix_.data(), prefixLength};
}

CopiedRun TextLineLayout::copyToRecords(std::span<const std::uint8_t> lines,
                                        std::span<std::uint8_t> records) const {
  return kernelsFor(width_).textToDatabase(plan_, lines.data(), lines.size(), records.data(),
                                           records.size());
}

}  // namespace tc
