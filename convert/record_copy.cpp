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
  static Vector zero() { return 0; }
  static Vector subtract(Vector a, Vector b) { return static_cast<Vector>(a - b); }
  static Vector subtractOrZero(Vector a, Vector b) { return a > b ? a - b : 0; }
  static Vector max(Vector a, Vector b) { return a < b ? b : a; }
  static Vector either(Vector a, Vector b) { return a | b; }
  static Vector flip(Vector a, Vector b) { return a ^ b; }
  static bool isZero(Vector v) { return v == 0; }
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
  static Vector zero() { return _mm_setzero_si128(); }
  static Vector subtract(Vector a, Vector b) { return _mm_sub_epi8(a, b); }
  static Vector subtractOrZero(Vector a, Vector b) { return _mm_subs_epu8(a, b); }
  static Vector max(Vector a, Vector b) { return _mm_max_epu8(a, b); }
  static Vector either(Vector a, Vector b) { return _mm_or_si128(a, b); }
  static Vector flip(Vector a, Vector b) { return _mm_xor_si128(a, b); }
  static bool isZero(Vector v) { return _mm_movemask_epi8(_mm_cmpeq_epi8(v, zero())) == 0xFFFF; }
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

// Vectors of `width` bytes over `places` bytes.
std::size_t chunksOver(std::size_t places, std::size_t width) {
  return (places + width - 1) / width;
}

// Any byte but the three marks that give a record its shape.
constexpr std::uint8_t NotMarksFirst = FieldMark + 1;
constexpr std::uint8_t NotMarksLast = RecordMark - 1;
static_assert(RecordMark < EndMark && EndMark < FieldMark);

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

DatabaseRecordLayout::DatabaseRecordLayout(const FieldWidths& widths)
    : allowed_(0), width_(chosenWidth()) {
  std::size_t fields = 0;
  for (int field = 0; field < widths.count(); ++field) fields += 1 + std::size_t{widths[field]};
  // The vectors test the values, the marks before them and the first closing mark; the
  // loop looks at the bytes behind that one by one.
  const std::size_t tested = fields + 1;
  const std::size_t chunks = chunksOver(tested, bytesOf(width_));
  const std::size_t size = chunks * bytesOf(width_);
  allowed_ = ByteRanges(size);
  for (std::size_t at = 0; at < tested; ++at) allowed_.allow(at, NotMarksFirst, NotMarksLast);
  // Each mark becomes a space in the line, one place further on.
  flip_.assign(size, 0);
  auto mark = [&](std::size_t at) {
    allowed_.allow(at, FieldMark, FieldMark);
    if (at > 0) flip_[at - 1] = FieldMark ^ Space;
  };
  std::size_t offset = 0;
  for (int field = 0; field < widths.count(); ++field) {
    mark(offset);
    offset += 1 + std::size_t{widths[field]};
  }
  mark(fields);
  plan_ = Plan{fields, chunks, allowed_.first.data(), allowed_.span.data(), flip_.data()};
}

CopiedRun DatabaseRecordLayout::copyToText(std::span<const std::uint8_t> records,
                                           std::span<std::uint8_t> text) const {
  return kernelsFor(width_).databaseToText(plan_, records.data(), records.size(), text.data(),
                                           text.size());
}

TextLineLayout::TextLineLayout(const FieldWidths& widths) : allowed_(0), width_(chosenWidth()) {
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
  // Every place but the last separator's holds a plain byte: no control byte, no marker.
  const std::size_t tested = length > 0 ? length - 1 : 0;
  const std::size_t chunks = chunksOver(tested, bytesOf(width_));
  const std::size_t size = chunks * bytesOf(width_);
  allowed_ = ByteRanges(size);
  for (std::size_t at = 0; at < tested; ++at)
    allowed_.allow(at, LastControlByte + 1, FirstMarker - 1);
  marks_.assign(size, 0);
  std::size_t offset = 0;
  for (int field = 0; field < widths.count(); ++field) {
    offset += widths[field];
    if (offset < valueEnd) marks_[offset] = FieldMark;
    ++offset;
  }
  // Between two records: the marks behind the last value, then RecordMark and the first
  // FieldMark of the next. They are copied a vector at a time.
  prefix_.assign(marksAfterValues_, FieldMark);
  prefix_.push_back(RecordMark);
  prefix_.push_back(FieldMark);
  const std::size_t prefixLength = prefix_.size();
  prefix_.resize(prefixLength + RecordCopySlack);
  plan_ =
      Plan{length,        valueEnd,       chunks,      allowed_.first.data(), allowed_.span.data(),
           marks_.data(), prefix_.data(), prefixLength};
}

CopiedRun TextLineLayout::copyToRecords(std::span<const std::uint8_t> lines,
                                        std::span<std::uint8_t> records) const {
  return kernelsFor(width_).textToDatabase(plan_, lines.data(), lines.size(), records.data(),
                                           records.size());
}

}  // namespace tc
