// Counts the facts of a text table or a database in one pass, byte by byte, so that a table
// of any size can be counted on its way to the disk.
#include "bench/table_census.h"

#include "formats/table_format.h"

namespace tc::bench {
namespace {

// Marks the positions in columnAt_ that hold a column's closing separator instead of a column
// index.
constexpr std::uint32_t Separator = 0xFFFFFFFFu;

}  // namespace

// All parsing state lives in members, so a table may arrive in pieces cut anywhere, even between
// CR and LF.
void TextCensus::write(const std::uint8_t* data, std::size_t size) {
  facts_.bytes += size;
  for (std::size_t i = 0; i < size; ++i) byte(data[i]);
}

void TextCensus::byte(std::uint8_t b) {
  // A CR has already ended its line; the byte after it decides how that line end is counted. An LF
  // completes the pair and must not end a second line, while another byte is then handled as
  // usual. CR CR LF thus counts one cr and one crLf.
  if (pendingCr_) {
    pendingCr_ = false;
    if (b == LineFeed) {
      ++facts_.crLf;
      return;
    }
    ++facts_.cr;
  }
  if (b == CarriageReturn) {
    pendingCr_ = true;
    endLine();
    return;
  }
  if (b == LineFeed) {
    ++facts_.lf;
    endLine();
    return;
  }
  if (isMarker(b) || isControl(b)) ++facts_.refusedBytes;
  if (inHeader_) {
    if (b == ColumnBar) {
      facts_.widths.push_back(static_cast<std::uint8_t>(cell_));
      nameBytes_ += cellName_;
      cell_ = 0;
      cellName_ = 0;
    } else {
      ++cell_;
      if (b != Space) cellName_ = cell_;  // the name ends at the last byte that is not a space
      if (b >= 0x80) ++facts_.headerHighBytes;
    }
    // Within the header this only tells whether something stands behind the last bar, which
    // endHeader() refuses.
    trailing_ = b == ColumnBar ? 0 : 1;
    ++position_;
    return;
  }
  if (position_ < row_) {
    std::uint32_t column = columnAt_[position_];
    if (column != Separator && b != Space) {
      ++facts_.valueBytes;
      if (b >= 0x80) ++facts_.highBytes;
      filledIn_[column] = line_;
    }
  }
  trailing_ = b == Space ? trailing_ + 1 : 0;
  ++position_;
}

// Lays out the row once so that byte() can look up columns by position. Widths 2 and 1 give
// columnAt_ 0, 0, Separator, 1, Separator, a row_ of 5, and columnEnd_ true at lengths 3 and 5.
void TextCensus::endHeader() {
  inHeader_ = false;
  facts_.header = position_ > 0 && trailing_ == 0 && !facts_.widths.empty();
  for (std::size_t column = 0; column < facts_.widths.size(); ++column) {
    columnAt_.insert(columnAt_.end(), facts_.widths[column], static_cast<std::uint32_t>(column));
    columnAt_.push_back(Separator);
  }
  row_ = columnAt_.size();
  columnEnd_.assign(row_ + 1, false);
  for (std::size_t at = 0; at < row_; ++at)
    if (columnAt_[at] == Separator) columnEnd_[at + 1] = true;
  filledIn_.assign(facts_.widths.size(), 0);
}

void TextCensus::endLine() {
  if (inHeader_) {
    endHeader();
  } else if (position_ == 0) {
    ++facts_.emptyLines;
  } else {
    ++facts_.lines;
    if (trailing_ > 0) ++facts_.trailingSpace;
    // The three spaces are the last column's separator and the two behind the row: for a row of 5,
    // a line of 7.
    if (position_ == row_ + 2 && trailing_ >= 3) ++facts_.asWritten;
    if (position_ < row_) {
      ++facts_.shorter;
      if (columnEnd_[position_]) ++facts_.atColumnEnd;
    }
    if (position_ > row_ + 2) ++facts_.longer;
    // Missing columns count too: a short line adds a value for each column, and those without this
    // line's stamp are empty.
    facts_.values += filledIn_.size();
    for (std::uint64_t filled : filledIn_)
      if (filled != line_) ++facts_.emptyValues;
  }
  ++line_;
  position_ = 0;
  trailing_ = 0;
}

TextFacts TextCensus::finish() {
  if (pendingCr_) ++facts_.cr;
  pendingCr_ = false;
  // Input without a line end still has to pass through endHeader(), even when it is empty.
  if (position_ > 0 || inHeader_) {
    facts_.lastLineOpen = !inHeader_;
    endLine();
  }
  // A record is its mark, each value behind a FieldMark, and a closing mark; the header is
  // the signature, two bytes and the name of each field, their separators and its end.
  const std::uint64_t fields = facts_.widths.size();
  std::uint64_t values = 0;
  for (std::uint8_t width : facts_.widths) values += width;
  // The final 4 is the EndMark and three TrailerFill bytes. Widths 2 and 1 with one-byte names and
  // one line give 3 + 6 + 2 + 7 + 4 = 22.
  facts_.databaseBytes =
      SignatureSize + 3 * fields + nameBytes_ + facts_.lines * (2 + fields + values) + 4;
  return facts_;
}

void DatabaseCensus::write(const std::uint8_t* data, std::size_t size) {
  facts_.bytes += size;
  for (std::size_t i = 0; i < size && state_ != State::Failed; ++i) byte(data[i]);
}

// byte() has already advanced position_, so the reported byte counts from 1. Bytes after a failure
// still add to the size but are not parsed.
void DatabaseCensus::fail(const char* what) {
  facts_.malformed = std::string(what) + " at byte " + std::to_string(position_);
  state_ = State::Failed;
}

// A value of width 0 has no bytes to wait for, so it is counted at once; in State::Value its left_
// would wrap below zero.
void DatabaseCensus::beginValue() {
  left_ = field_ < facts_.widths.size() ? facts_.widths[field_] : 0;
  if (left_ == 0) {
    ++facts_.values;
    afterValue();
  } else {
    state_ = State::Value;
  }
}

void DatabaseCensus::afterValue() {
  ++field_;
  closing_ = 0;
  state_ = field_ < facts_.widths.size() ? State::Open : State::Closing;
}

// The last record goes into lastClosing and into neither closing count, and there any number of
// FieldMarks is accepted, even none.
void DatabaseCensus::closeRecord(std::uint8_t mark) {
  ++facts_.records;
  if (mark == EndMark) {
    facts_.lastClosing = closing_;
    left_ = 3;
    state_ = State::Trailer;
    return;
  }
  if (closing_ == 1)
    ++facts_.singleClosed;
  else if (closing_ == 2)
    ++facts_.doubledClosed;
  else
    return fail("a record closed by neither one nor two FieldMarks");
  // The RecordMark that closed this record also opens the next, so a FieldMark is expected now.
  field_ = 0;
  state_ = State::Open;
}

void DatabaseCensus::byte(std::uint8_t b) {
  static constexpr std::uint8_t Signature[] = {DatabaseLetter, SignatureSecond, SignatureThird};
  const std::uint64_t at = position_++;
  switch (state_) {
    case State::Signature:
      if (b != Signature[at]) return fail("no database signature");
      if (at + 1 == SignatureSize) state_ = State::Width;
      return;
    case State::Width:
      facts_.widths.push_back(b);
      state_ = State::NameLength;
      return;
    case State::NameLength:
      if (b > facts_.widths.back()) return fail("a name longer than its width");
      left_ = b;
      // An empty name skips State::Name, where decrementing a zero left_ would wrap.
      state_ = left_ > 0 ? State::Name : State::Separator;
      return;
    case State::Name:
      if (isMarker(b)) return fail("a marker in a name");
      if (--left_ == 0) state_ = State::Separator;
      return;
    case State::Separator:
      if (b == DescriptorSeparator) {
        state_ = State::Width;
      } else if (b == HeaderEnd) {
        state_ = State::First;
      } else {
        fail("no separator behind a name");
      }
      return;
    case State::First:
      if (b != RecordMark) return fail("no RecordMark behind the header");
      field_ = 0;
      state_ = State::Open;
      return;
    case State::Open:
      if (b != FieldMark) return fail("no FieldMark before a value");
      return beginValue();
    case State::Value:
      if (!isMarker(b)) {
        if (b >= 0x80) ++facts_.highBytes;
        // A value that reaches its width ends without a marker, so the FieldMark behind it is read
        // in State::Open or State::Closing.
        if (--left_ == 0) {
          ++facts_.values;
          afterValue();
        }
        return;
      }
      if (b != FieldMark) return fail("a value ended by a mark other than a FieldMark");
      ++facts_.values;
      ++facts_.cutShort;
      // This must come before the test below, since it picks the state and clears closing_. With
      // widths 3 and 2, a record of FieldMark, A, FieldMark, B, FieldMark counts two cut values
      // and one closing mark.
      afterValue();
      // This FieldMark opens the next value, or is the record's first closing mark.
      if (state_ == State::Open) return beginValue();
      closing_ = 1;
      return;
    case State::Closing:
      if (b == FieldMark) {
        ++closing_;
      } else if (b == RecordMark || b == EndMark) {
        closeRecord(b);
      } else {
        fail("a record not closed by FieldMarks");
      }
      return;
    case State::Trailer:
      if (b != TrailerFill) return fail("an incomplete trailer");
      if (--left_ == 0) {
        facts_.trailer = true;
        // left_ is zero here, and State::Behind counts up from it.
        state_ = State::Behind;
      }
      return;
    case State::Behind:
      // The end repair may leave one byte of the old tail behind the trailer.
      if (++left_ > 1) return fail("more than one byte behind the trailer");
      return;
    case State::Failed:
      return;
  }
}

DatabaseFacts DatabaseCensus::finish() {
  // An earlier failure keeps its own message, so malformed names the first problem.
  if (state_ != State::Behind && state_ != State::Failed) fail("the end before the trailer");
  // The trailer may have been complete before a surplus byte failed the file, so the flag is
  // withdrawn.
  if (!facts_.malformed.empty()) facts_.trailer = false;
  return facts_;
}

}  // namespace tc::bench
