// The layout and the loop of the database record fast path.
#include "convert/record_copy.h"

#include "convert/vector_lanes.h"

namespace tc {
namespace {

// The plain bytes of values: a record holding a control byte, a mark where a value byte
// stands or a byte behind the marks is left to the byte steps.
constexpr std::uint8_t PlainSpan = PlainLast - PlainFirst;

}  // namespace

DatabaseRecordLayout::DatabaseRecordLayout(const FieldWidths& widths) {
  for (int field = 0; field < widths.count(); ++field) fields_ += 1 + std::size_t{widths[field]};
  // The vectors test the values, the marks before them and the first closing mark; the
  // loop looks at the bytes behind that one by one.
  const std::size_t tested = fields_ + 1;
  const std::size_t size = (tested + Lanes::Width - 1) / Lanes::Width * Lanes::Width;
  first_.assign(size, 0);
  span_.assign(size, 0xFF);
  flip_.assign(size, 0);
  for (std::size_t at = 0; at < tested; ++at) {
    first_[at] = PlainFirst;
    span_[at] = PlainSpan;
  }
  // Each mark becomes a space in the line, one place further on.
  auto mark = [&](std::size_t at) {
    first_[at] = FieldMark;
    span_[at] = 0;
    if (at > 0) flip_[at - 1] = FieldMark ^ Space;
  };
  std::size_t offset = 0;
  for (int field = 0; field < widths.count(); ++field) {
    mark(offset);
    offset += 1 + std::size_t{widths[field]};
  }
  mark(fields_);
}

namespace {

// Records that one vector covers, as in narrow tables, take the tables' vectors once for the
// whole run.
template <bool OneVector>
CopiedRun copyRecords(std::size_t fields, const std::vector<std::uint8_t>& firstBytes,
                      const std::vector<std::uint8_t>& spanBytes,
                      const std::vector<std::uint8_t>& flipBytes,
                      std::span<const std::uint8_t> records, std::span<std::uint8_t> text,
                      std::size_t need) {
  using V = Lanes::Vector;
  // In locals: every byte stored through `out` could otherwise alias the tables, and the
  // compiler would load them again after each store.
  const std::size_t covered = firstBytes.size();
  const std::uint8_t* const first = firstBytes.data();
  const std::uint8_t* const span = spanBytes.data();
  const std::uint8_t* const flip = flipBytes.data();
  const V first0 = Lanes::load(first);
  const V span0 = Lanes::load(span);
  const V flip0 = Lanes::load(flip);
  if (records.size() < need || text.size() < need + 1) return {};
  const std::uint8_t* const lastRead = records.data() + (records.size() - need);
  std::uint8_t* const lastWritten = text.data() + (text.size() - (need + 1));
  const std::uint8_t* in = records.data();
  std::uint8_t* out = text.data();
  while (in <= lastRead && out <= lastWritten) {
    // The line is the record moved on by one byte, each mark in it turned into a space.
    V wrong;
    if constexpr (OneVector) {
      wrong = outsideRange(Lanes::load(in), first0, span0);
      Lanes::store(out, Lanes::flip(Lanes::load(in + 1), flip0));
    } else {
      wrong = Lanes::zero();
      for (std::size_t at = 0; at < covered; at += Lanes::Width) {
        wrong = Lanes::either(wrong, outsideRange(Lanes::load(in + at), Lanes::load(first + at),
                                                  Lanes::load(span + at)));
        Lanes::store(out + at, Lanes::flip(Lanes::load(in + at + 1), Lanes::load(flip + at)));
      }
    }
    if (!Lanes::isZero(wrong)) break;
    // Behind the first closing mark: a second one, or the next RecordMark at once. Each
    // takes a space, and CR LF follows.
    const std::size_t closing = in[fields + 1] == FieldMark ? 2 : 1;
    if (in[fields + closing] != RecordMark) break;
    out[fields] = Space;
    out[fields + 1] = Space;
    out[fields + closing] = CarriageReturn;
    out[fields + closing + 1] = LineFeed;
    in += fields + closing + 1;
    out += fields + closing + 2;
  }
  // Each line is one byte longer than its record.
  CopiedRun run;
  run.read = static_cast<std::size_t>(in - records.data());
  run.written = static_cast<std::size_t>(out - text.data());
  run.records = run.written - run.read;
  return run;
}

}  // namespace

CopiedRun DatabaseRecordLayout::copyToText(std::span<const std::uint8_t> records,
                                           std::span<std::uint8_t> text) const {
  const std::size_t need = runRoom() - 1;
  return first_.size() == Lanes::Width
             ? copyRecords<true>(fields_, first_, span_, flip_, records, text, need)
             : copyRecords<false>(fields_, first_, span_, flip_, records, text, need);
}

}  // namespace tc
