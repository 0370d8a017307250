// The layout of the database record fast path.
#include "convert/record_copy.h"

#include "convert/record_kernels.h"
#include "convert/vector_lanes.h"

namespace tc {
namespace {

// Vectors of `width` bytes over `places` bytes.
std::size_t chunksOver(std::size_t places, std::size_t width) {
  return (places + width - 1) / width;
}

// Any byte but the three marks that give a record its shape.
constexpr std::uint8_t NotMarksFirst = FieldMark + 1;
constexpr std::uint8_t NotMarksLast = RecordMark - 1;
static_assert(RecordMark < EndMark && EndMark < FieldMark);

}  // namespace

DatabaseRecordLayout::DatabaseRecordLayout(const FieldWidths& widths) : allowed_(0) {
  std::size_t fields = 0;
  for (int field = 0; field < widths.count(); ++field) fields += 1 + std::size_t{widths[field]};
  // The vectors test the values, the marks before them and the first closing mark; the
  // loop looks at the bytes behind that one by one.
  const std::size_t tested = fields + 1;
  const std::size_t chunks = chunksOver(tested, Lanes::Width);
  const std::size_t size = chunks * Lanes::Width;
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
  return Kernels<Lanes>::databaseToText(plan_, records.data(), records.size(), text.data(),
                                        text.size());
}

}  // namespace tc
