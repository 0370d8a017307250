// Database and pattern files to text tables: the field descriptors become one header line of
// "|"-ended cells, each record one line of values padded to their column widths. The text
// sink of the record walk; the walk's whole-record copy takes the runs of records as written.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "convert/conversions.h"
#include "convert/record_walk.h"
#include "convert/vector_lanes.h"

namespace tc {
namespace {

// The records' steps: the whole column is copied, then the place moves on by the value's
// length. They hold no state.
struct TextRows {
  const std::uint64_t* columnsBefore;  // of each field of the header, in its line

  static void value(std::uint8_t*& out, int /*field*/, const std::uint8_t* bytes,
                    std::size_t length, std::size_t width, const std::uint8_t* /*block*/) {
    copyPairs(out, bytes, width);
    out += length;
    copyPairs(out, Spaces.data(), width + 1 - length);
    out += width + 1 - length;
  }
  static void cutValue(std::uint8_t*& out, int /*field*/, const std::uint8_t* bytes,
                       std::size_t length, std::size_t width, const std::uint8_t* /*block*/) {
    copyPairs(out, bytes, width);
    out += length;
  }
  static void lineEnd(std::uint8_t*& out) {
    std::memcpy(out, TextLineEnd, sizeof TextLineEnd);
    out += sizeof TextLineEnd;
  }
  // An EndMark stands for one more separator.
  static void tableEnd(std::uint8_t*& out) { *out++ = Space; }
  static void inputEnd(std::uint8_t*& /*out*/) {}
  static void windowStart(const std::uint8_t* /*out*/) {}
  static void windowEnd(const std::uint8_t* /*out*/) {}

  // Behind the header line and the empty line, a line for each record; each field before the
  // one at hand took its column and separator.
  static bool shows(int /*field*/) { return true; }
  static std::uint64_t line(std::uint64_t recordsEnded) { return 3 + recordsEnded; }
  std::uint64_t column(const std::uint8_t* /*out*/, int field, const std::uint8_t* /*bytes*/,
                       std::size_t /*width*/, std::size_t offset) const {
    return columnsBefore[field] + offset + 1;
  }

  static void copyPairs(std::uint8_t* at, const std::uint8_t* from, std::size_t count) {
    for (std::size_t done = 0; done < count; done += 2 * Lanes::Width) {
      Lanes::store(at + done, Lanes::load(from + done));
      Lanes::store(at + done + Lanes::Width, Lanes::load(from + done + Lanes::Width));
    }
  }
};

class TextSink {
 public:
  explicit TextSink(ByteWriter& output) : output_(output) {}

  static constexpr bool CopiesWholeRecords = true;
  static constexpr bool HoldsEveryByte = false;
  // A value and its padding, with room for the pairs of vectors they are copied in.
  static constexpr std::size_t fieldRoom() { return Spaces.size() + 2 * Lanes::Width; }

  // The name padded to its column and its bar; a name the input cut short as it stands.
  void name(std::span<const std::uint8_t> name, std::size_t column) {
    columnsBefore_[count_ + 1] = columnsBefore_[count_] + column + 1;
    ++count_;
    output_.write(name);
    output_.write(std::span(Spaces).first(column - name.size()));
    output_.put(ColumnBar);
  }
  void cutName(std::span<const std::uint8_t> name) { output_.write(name); }
  void headerEnd() {
    output_.write(TextLineEnd);
    output_.write(TextLineEnd);
  }
  static void headerCut() {}

  std::uint64_t nameColumn(std::span<const std::uint8_t> /*name*/, std::size_t at) const {
    return columnsBefore_[count_] + at + 1;
  }

  TextRows rows() const { return {columnsBefore_.data()}; }

 private:
  ByteWriter& output_;
  int count_ = 0;
  std::array<std::uint64_t, FieldWidths::Capacity + 1> columnsBefore_{};
};

}  // namespace

ConversionResult convertBinaryToText(ByteReader& input, ByteWriter& output, TableKind kind,
                                     ContentWarnings* warnings, ConversionStats* stats) {
  ConversionStats unused;
  TextSink sink(output);
  return walkTable(input, output, kind, sink, warnings, stats != nullptr ? *stats : unused);
}

}  // namespace tc
