// The reference text-to-binary conversion.
#include "tests/reference_text_to_binary.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tc::testing {
namespace {

// The longest header, counting the control bytes skipped in it, and the most a record line
// may run on behind its last column.
constexpr std::size_t LongestHeader = std::size_t{MaxFields + 1} * (MaxStoredWidth + 1);
constexpr std::size_t LongestDropped = std::size_t{64} * 1024;

class Reference {
 public:
  explicit Reference(const std::string& text) : text_(text) {}

  ReferenceTable run(TableKind kind) {
    // Signature.
    out_ += static_cast<char>(kindLetter(kind));
    out_ += static_cast<char>(SignatureSecond);
    out_ += static_cast<char>(SignatureThird);
    if (!header()) return {"", refused_};
    out_ += static_cast<char>(HeaderEnd);
    if (kind == TableKind::Pattern) return {out_, std::nullopt};
    recordsStart_ = out_.size();
    if (!records()) return {"", refused_};
    return {mended(), std::nullopt};
  }

 private:
  bool atEnd() const { return at_ == text_.size(); }
  std::uint8_t peek() const { return static_cast<std::uint8_t>(text_[at_]); }
  std::uint8_t take() { return static_cast<std::uint8_t>(text_[at_++]); }
  bool refuse(ContentProblem problem) {
    refused_ = problem;
    return false;
  }
  void put(std::uint8_t byte) { out_ += static_cast<char>(byte); }
  void putValue(std::uint8_t byte) {
    put(byte);
    lastValue_ = out_.size();
  }

  // Each cell runs to its "|", control bytes skipped; it gives a descriptor of its width and
  // its name, the cell without trailing spaces. A "|" right before a control byte or the
  // input's end ends the header.
  bool header() {
    while (!atEnd() && isControl(peek())) {
      if (at_ >= LongestHeader) return refuse(ContentProblem::HeaderTooLong);
      take();
    }
    if (atEnd()) return refuse(ContentProblem::HeaderUnterminated);
    for (;;) {
      if (widths_.size() == static_cast<std::size_t>(MaxFields))
        return refuse(ContentProblem::TooManyCells);
      std::string cell;
      for (;;) {
        if (atEnd()) return refuse(ContentProblem::HeaderUnterminated);
        const std::uint8_t byte = take();
        if (isControl(byte)) {
          if (at_ > LongestHeader) return refuse(ContentProblem::HeaderTooLong);
          continue;
        }
        if (byte == ColumnBar) break;
        if (cell.size() == static_cast<std::size_t>(MaxStoredWidth))
          return refuse(ContentProblem::CellTooWide);
        if (isMarker(byte)) return refuse(ContentProblem::UnstorableByte);
        cell += static_cast<char>(byte);
      }
      std::size_t name = cell.size();
      while (name > 0 && cell[name - 1] == ' ') --name;
      put(static_cast<std::uint8_t>(cell.size()));
      put(static_cast<std::uint8_t>(name));
      out_ += cell.substr(0, name);
      widths_.push_back(cell.size());
      if (atEnd()) return true;
      if (isControl(peek())) {
        take();
        return true;
      }
      put(DescriptorSeparator);
    }
  }

  std::size_t width(std::size_t field) const { return field < widths_.size() ? widths_[field] : 0; }
  void spaces(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) putValue(Space);
  }
  // The fields from `first` on, when the line ended before them: spaces and their marks.
  void fill(std::size_t first) {
    for (std::size_t field = first; field < widths_.size(); ++field) {
      spaces(widths_[field]);
      put(FieldMark);
    }
  }

  // Every line after the header is a record: control bytes before it are skipped; it is cut
  // into fields by the widths, each followed by one separator byte that is dropped; a control
  // byte ends the line, and the fields it did not reach are spaces. False on a refusal; at
  // the input's end the data is finished.
  bool records() {
    bool anyWidth = false;
    for (std::size_t w : widths_) anyWidth = anyWidth || w > 0;
    for (;;) {
      put(RecordMark);
      put(FieldMark);
      while (!atEnd() && isControl(peek())) take();
      if (atEnd()) return finish();
      // Without any width no value byte is written: the record's opening marks stand for one.
      if (!anyWidth) lastValue_ = out_.size();
      for (std::size_t field = 0;;) {
        const std::size_t columns = width(field);
        std::size_t taken = 0;
        bool lineEnded = false;
        while (taken < columns) {
          if (atEnd()) return finish();
          const std::uint8_t byte = take();
          if (isControl(byte)) {
            lineEnded = true;
            break;
          }
          if (isMarker(byte)) return refuse(ContentProblem::UnstorableByte);
          putValue(byte);
          ++taken;
        }
        ++field;
        if (field > widths_.size()) {
          // Behind the last column: dropped up to the line's end, and the record closed twice.
          for (std::size_t dropped = 0;;) {
            if (atEnd()) return finish();
            if (isControl(take())) break;
            if (++dropped > LongestDropped) return refuse(ContentProblem::LineTooLong);
          }
          put(FieldMark);
          break;
        }
        if (lineEnded) {
          spaces(columns - taken);
          put(FieldMark);
          fill(field);
          break;
        }
        if (atEnd()) return finish();
        const std::uint8_t separator = take();
        put(FieldMark);
        if (isLineEnd(separator)) {
          // A line end in a separator place ends the line there.
          if (field < widths_.size())
            fill(field);
          else
            put(FieldMark);
          break;
        }
      }
    }
  }

  bool finish() {
    put(FieldMark);
    put(EndMark);
    return true;
  }

  // The end of the data mended: behind the last value byte (a record's opening marks, in a
  // table without widths) go FieldMark, EndMark and three TrailerFill bytes, over what stood
  // there; the file is not shortened. With no value byte the file ends at its HeaderEnd.
  std::string mended() const {
    if (lastValue_ <= recordsStart_) return out_.substr(0, recordsStart_);
    static const std::string Ending = {
        static_cast<char>(FieldMark), static_cast<char>(EndMark), static_cast<char>(TrailerFill),
        static_cast<char>(TrailerFill), static_cast<char>(TrailerFill)};
    std::string file = out_.substr(0, lastValue_) + Ending;
    if (out_.size() > file.size()) file += out_.substr(file.size());
    return file;
  }

  const std::string& text_;
  std::size_t at_ = 0;
  std::string out_;
  std::vector<std::size_t> widths_;
  std::size_t recordsStart_ = 0;
  std::size_t lastValue_ = 0;
  std::optional<ContentProblem> refused_;
};

}  // namespace

ReferenceTable referenceTextToBinary(const std::string& text, TableKind kind) {
  return Reference(text).run(kind);
}

}  // namespace tc::testing
