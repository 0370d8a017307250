// The loop of the database record fast path, written against the byte vectors of
// convert/vector_lanes.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "convert/record_copy.h"

namespace tc {

template <class Lanes>
struct Kernels {
  using V = typename Lanes::Vector;
  static constexpr std::size_t Width = Lanes::Width;

  // Nonzero in each byte that lies outside the range allowed at its place.
  static V outside(V bytes, const std::uint8_t* first, const std::uint8_t* span) {
    return Lanes::subtractOrZero(Lanes::subtract(bytes, Lanes::load(first)), Lanes::load(span));
  }

  // How many steps of `step` bytes fit in `size`, each with `need` bytes from its start.
  static std::size_t fitting(std::size_t size, std::size_t need, std::size_t step) {
    return size < need ? 0 : (size - need) / step + 1;
  }

  // The plans are read into locals first: every byte stored through the output pointers
  // could otherwise alias them, and the compiler would load them again after each store.
  static tc::CopiedRun databaseToText(const tc::DatabaseRecordLayout::Plan& plan,
                                      const std::uint8_t* records, std::size_t available,
                                      std::uint8_t* text, std::size_t room) {
    const std::size_t stride = plan.stride;
    const std::size_t line = stride + 1;
    const std::size_t covered = plan.chunks * Width;  // the bytes of the vectors over a record
    const std::uint8_t* const first = plan.first;
    const std::uint8_t* const span = plan.span;
    const std::uint8_t* const flip = plan.flip;
    const std::size_t byInput = fitting(available, stride + tc::RecordCopySlack, stride);
    const std::size_t byRoom = fitting(room, line + tc::RecordCopySlack, line);
    const std::size_t limit = byInput < byRoom ? byInput : byRoom;
    std::size_t count = 0;
    for (; count < limit; ++count) {
      const std::uint8_t* in = records + count * stride;
      std::uint8_t* out = text + count * line;
      V wrong = Lanes::zero();
      for (std::size_t at = 0; at < covered; at += Width) {
        wrong = Lanes::either(wrong, outside(Lanes::load(in + at), first + at, span + at));
        // The line is the record moved on by one byte, each mark in it turned into a space;
        // the last of them is the next record's RecordMark.
        Lanes::store(out + at, Lanes::flip(Lanes::load(in + at + 1), Lanes::load(flip + at)));
      }
      if (!Lanes::isZero(wrong)) break;
      out[stride - 1] = tc::CarriageReturn;
      out[stride] = tc::LineFeed;
    }
    return tc::CopiedRun{count, count * stride, count * line};
  }
};

}  // namespace tc
