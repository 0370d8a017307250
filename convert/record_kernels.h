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
  static V outside(V bytes, V first, V span) {
    return Lanes::subtractOrZero(Lanes::subtract(bytes, first), span);
  }
  static V outside(V bytes, const std::uint8_t* first, const std::uint8_t* span) {
    return outside(bytes, Lanes::load(first), Lanes::load(span));
  }

  // How many steps of `step` bytes fit in `size`, each with `need` bytes from its start.
  static std::size_t fitting(std::size_t size, std::size_t need, std::size_t step) {
    return size < need ? 0 : (size - need) / step + 1;
  }

  // Records that one vector covers take the tables' vectors once, for the whole run.
  static tc::CopiedRun databaseToText(const tc::DatabaseRecordLayout::Plan& plan,
                                      const std::uint8_t* records, std::size_t available,
                                      std::uint8_t* text, std::size_t room) {
    return plan.chunks == 1 ? databaseRecords<true>(plan, records, available, text, room)
                            : databaseRecords<false>(plan, records, available, text, room);
  }

  // The plans are read into locals first: every byte stored through the output pointers
  // could otherwise alias them, and the compiler would load them again after each store.
  template <bool OneVector>
  static tc::CopiedRun databaseRecords(const tc::DatabaseRecordLayout::Plan& plan,
                                       const std::uint8_t* records, std::size_t available,
                                       std::uint8_t* text, std::size_t room) {
    const std::size_t fields = plan.fields;
    const std::size_t covered = plan.chunks * Width;  // the bytes of the vectors over a record
    const std::uint8_t* const first = plan.first;
    const std::uint8_t* const span = plan.span;
    const std::uint8_t* const flip = plan.flip;
    const V first0 = Lanes::load(first);
    const V span0 = Lanes::load(span);
    const V flip0 = Lanes::load(flip);
    tc::CopiedRun run{};
    // The longest record, closed twice, and its line.
    const std::size_t need = fields + 3 + tc::RecordCopySlack;
    if (available < need || room < need + 1) return run;
    const std::uint8_t* const lastRead = records + (available - need);   // the last places a
    const std::uint8_t* const lastWritten = text + (room - (need + 1));  // record, a line start
    const std::uint8_t* in = records;
    std::uint8_t* out = text;
    while (in <= lastRead && out <= lastWritten) {
      // The line is the record moved on by one byte, each mark in it turned into a space.
      V wrong;
      if constexpr (OneVector) {
        wrong = outside(Lanes::load(in), first0, span0);
        Lanes::store(out, Lanes::flip(Lanes::load(in + 1), flip0));
      } else {
        wrong = Lanes::zero();
        for (std::size_t at = 0; at < covered; at += Width) {
          wrong = Lanes::either(wrong, outside(Lanes::load(in + at), first + at, span + at));
          Lanes::store(out + at, Lanes::flip(Lanes::load(in + at + 1), Lanes::load(flip + at)));
        }
      }
      if (!Lanes::isZero(wrong)) break;
      // Behind the first closing mark: a second one, or the next RecordMark at once. Each
      // takes a space, and CR LF follows.
      const std::size_t closing = in[fields + 1] == tc::FieldMark ? 2 : 1;
      if (in[fields + closing] != tc::RecordMark) break;
      out[fields] = tc::Space;
      out[fields + 1] = tc::Space;
      out[fields + closing] = tc::CarriageReturn;
      out[fields + closing + 1] = tc::LineFeed;
      in += fields + closing + 1;
      out += fields + closing + 2;
    }
    // Each line is one byte longer than its record.
    run.read = static_cast<std::size_t>(in - records);
    run.written = static_cast<std::size_t>(out - text);
    run.records = run.written - run.read;
    return run;
  }
};

}  // namespace tc
