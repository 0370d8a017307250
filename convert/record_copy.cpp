// The layouts and the sixteen-byte loops of the record fast paths.
#include "convert/record_copy.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tc {

DatabaseRecordLayout::DatabaseRecordLayout(const FieldWidths& widths) {
  for (int field = 0; field < widths.count(); ++field) length_ += 1 + std::size_t{widths[field]};
  markMasks_.assign(length_ / 16 + 1, 0);
  std::size_t offset = 0;
  for (int field = 0; field < widths.count(); ++field) {
    markMasks_[offset / 16] |= static_cast<std::uint16_t>(1u << (offset % 16));
    offset += 1 + std::size_t{widths[field]};
  }
}

bool DatabaseRecordLayout::copyToText(const std::uint8_t* record, std::uint8_t* text) const {
  if (length_ == 0) return false;
#if defined(__SSE2__)
  const __m128i firstMark = _mm_set1_epi8(static_cast<char>(RecordMark));
  const __m128i markSpan = _mm_set1_epi8(FieldMark - RecordMark);
  const __m128i fieldMark = _mm_set1_epi8(static_cast<char>(FieldMark));
  const __m128i space = _mm_set1_epi8(Space);
  // Locals, so that the stores into `text` do not make the loop reload them.
  const std::size_t length = length_;
  const std::uint16_t* const masks = markMasks_.data();
  for (std::size_t at = 0, chunk = 0; at < length; at += 16, ++chunk) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(record + at));
    __m128i above = _mm_sub_epi8(bytes, firstMark);
    unsigned marks = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(above, markSpan), above)));
    unsigned fieldMarks =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, fieldMark)));
    unsigned inRecord = length - at >= 16 ? 0xFFFFu : (1u << (length - at)) - 1;
    unsigned expected = masks[chunk];
    if ((marks & inRecord) != expected || (fieldMarks & inRecord) != expected) return false;
    // The text is the record moved on by one byte, its FieldMarks turned into spaces.
    __m128i moved = _mm_loadu_si128(reinterpret_cast<const __m128i*>(record + at + 1));
    __m128i isMark = _mm_cmpeq_epi8(moved, fieldMark);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(text + at),
                     _mm_or_si128(_mm_andnot_si128(isMark, moved), _mm_and_si128(isMark, space)));
  }
#else
  for (std::size_t at = 0; at < length_; ++at) {
    bool markHere = (markMasks_[at / 16] >> (at % 16)) & 1u;
    std::uint8_t byte = record[at];
    if (markHere ? byte != FieldMark : byte >= RecordMark && byte <= FieldMark) return false;
  }
  // Once tested, the FieldMarks are exactly the marks between the values.
  for (std::size_t at = 0; at + 1 < length_; ++at)
    text[at] = record[at + 1] == FieldMark ? Space : record[at + 1];
#endif
  text[length_ - 1] = Space;
  return true;
}

TextLineLayout::TextLineLayout(const FieldWidths& widths) {
  int lastValue = -1;
  for (int field = 0; field < widths.count(); ++field) {
    if (widths[field] > 0) {
      lastValue = field;
      valueEnd_ = length_ + widths[field];
    }
    length_ += std::size_t{widths[field]} + 1;
  }
  // The separators and empty values behind the last value, then the doubled closing mark.
  marksAfterValues_ = static_cast<std::size_t>(widths.count() - 1 - lastValue) + 2;
  separators_.assign(length_ + RecordCopySlack, 0);
  std::size_t offset = 0;
  for (int field = 0; field < widths.count(); ++field) {
    offset += widths[field];
    if (offset < valueEnd_) separators_[offset] = 0xFF;
    ++offset;
  }
}

bool TextLineLayout::copyToRecord(const std::uint8_t* line, std::uint8_t* record) const {
  if (valueEnd_ == 0) return false;
  const std::size_t tested = length_ - 1;
#if defined(__SSE2__)
  // Shifted down by 0x20, control bytes wrap to the top and markers stay just below them.
  const __m128i shift = _mm_set1_epi8(LastControlByte + 1);
  const __m128i lowestStop = _mm_set1_epi8(static_cast<char>(FirstMarker - (LastControlByte + 1)));
  const __m128i fieldMark = _mm_set1_epi8(static_cast<char>(FieldMark));
  const std::uint8_t* const separators = separators_.data();
  for (std::size_t at = 0; at < tested; at += 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + at));
    __m128i shifted = _mm_sub_epi8(bytes, shift);
    unsigned stops = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(shifted, lowestStop), shifted)));
    unsigned inLine = tested - at >= 16 ? 0xFFFFu : (1u << (tested - at)) - 1;
    if ((stops & inLine) != 0) return false;
    __m128i isSeparator = _mm_loadu_si128(reinterpret_cast<const __m128i*>(separators + at));
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(record + at),
        _mm_or_si128(_mm_andnot_si128(isSeparator, bytes), _mm_and_si128(isSeparator, fieldMark)));
  }
#else
  for (std::size_t at = 0; at < tested; ++at)
    if (isControl(line[at]) || isMarker(line[at])) return false;
  for (std::size_t at = 0; at < valueEnd_; ++at)
    record[at] = separators_[at] ? FieldMark : line[at];
#endif
  return true;
}

}  // namespace tc
