// The CSV field steps.
#include "convert/csv_reader.h"

namespace tc {
namespace {

constexpr std::uint8_t Comma = ',';
constexpr std::uint8_t Quote = '"';

}  // namespace

bool CsvReader::append(std::uint8_t byte, std::size_t limit) {
  if (isMarker(byte)) {
    error_ = errorAt(ContentProblem::UnstorableByte, place());
    error_.byte = byte;
    return false;
  }
  if (field_.length == limit) field_.beyond = place();
  if (field_.length < CsvField::Kept) field_.bytes[static_cast<std::size_t>(field_.length)] = byte;
  ++field_.length;
  if (byte != Space) field_.trimmed = field_.length;
  return true;
}

void CsvReader::takeLineEnd() {
  const std::uint8_t byte = take();
  if (byte == CarriageReturn && !input_.atEnd() && input_.window()[0] == LineFeed) take();
}

CsvReader::Next CsvReader::next(std::size_t limit) {
  if (rowStart_) {
    while (!input_.atEnd() && isLineEnd(input_.window()[0])) takeLineEnd();
    if (input_.atEnd()) return Next::End;
    nextIndex_ = 0;
  }
  field_.length = 0;
  field_.trimmed = 0;
  field_.index = nextIndex_++;
  field_.start = place();
  field_.beyond = CsvPlace{};
  if (!input_.atEnd() && input_.window()[0] == Quote) {
    take();
    for (;;) {
      if (input_.atEnd()) {
        error_ = errorAt(ContentProblem::UnclosedQuote, field_.start);
        return Next::Refused;
      }
      const std::uint8_t byte = input_.window()[0];
      if (byte == Quote) {
        take();
        if (input_.atEnd() || input_.window()[0] != Quote) break;
      }
      if (!append(byte, limit)) return Next::Refused;
      take();
    }
  }
  for (;;) {
    if (input_.atEnd()) {
      field_.end = place();
      field_.lastInRow = true;
      break;
    }
    const std::uint8_t byte = input_.window()[0];
    if (byte == Comma || isLineEnd(byte)) {
      field_.end = place();
      field_.lastInRow = byte != Comma;
      if (byte == Comma)
        take();
      else
        takeLineEnd();
      break;
    }
    if (!append(byte, limit)) return Next::Refused;
    take();
  }
  rowStart_ = field_.lastInRow;
  return Next::Field;
}

}  // namespace tc
