// The loops of the record fast paths, written once for any vector width. Each file that
// builds them for one instruction set includes this inside a namespace of its own, after the
// intrinsics it needs; the loops call nothing but the `Lanes` they are given, so no code
// built for one processor is shared with code built for another.
//
// Lanes provides: Vector, Width (bytes), load, store, zero, subtract, subtractOrZero
// (unsigned, saturating at 0), max (unsigned), either (or), flip (xor) and isZero.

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
    return tc::CopiedRun{count, count * stride, count * line, 0, 0};
  }

  static bool isControl(std::uint8_t byte) { return byte <= tc::LastControlByte; }

  static tc::CopiedRun textToDatabase(const tc::TextLineLayout::Plan& plan,
                                      const std::uint8_t* lines, std::size_t available,
                                      std::uint8_t* records, std::size_t room) {
    const std::size_t length = plan.length;
    const std::size_t tested = length - 1;
    const std::size_t valueEnd = plan.valueEnd;
    const std::size_t covered = plan.chunks * Width;  // the bytes of the vectors over a record
    const std::uint8_t* const first = plan.first;
    const std::uint8_t* const span = plan.span;
    const std::uint8_t* const marks = plan.marks;
    const std::uint8_t* const prefixBytes = plan.prefix;
    const std::size_t prefixLength = plan.prefixLength;
    tc::CopiedRun run{};
    if (valueEnd == 0 || available < length + tc::RecordCopySlack ||
        room < prefixLength + length + tc::RecordCopySlack)
      return run;
    // The last places a line and a record may start at with room for their copies.
    const std::size_t lastRead = available - (length + tc::RecordCopySlack);
    const std::size_t lastWritten = room - (prefixLength + length + tc::RecordCopySlack);
    std::size_t read = 0;
    std::size_t written = 0;
    std::size_t count = 0;
    std::size_t lineStart = 0;
    std::uint64_t lineEnds = 0;
    while (read <= lastRead && written <= lastWritten) {
      const std::uint8_t* in = lines + read;
      std::uint8_t* out = records + written;
      V wrong = Lanes::zero();
      for (std::size_t at = 0; at < covered; at += Width) {
        V bytes = Lanes::load(in + at);
        wrong = Lanes::either(wrong, outside(bytes, first + at, span + at));
        Lanes::store(out + at, Lanes::max(bytes, Lanes::load(marks + at)));
      }
      if (!Lanes::isZero(wrong)) break;
      // The marks that close the record and open the next one, over what the values' last
      // vector left behind them; the next record's values go behind them. Behind the last
      // record they are the caller's to write.
      for (std::size_t at = 0; at < prefixLength; at += Width)
        Lanes::store(out + valueEnd + at, Lanes::load(prefixBytes + at));

      // Only a line end counts in the last separator place; any other byte there is dropped
      // with the rest of the line, up to the control byte that ends it.
      // Bytes dropped there that are not spaces, and control bytes that are no line ends,
      // are the steps' to warn of.
      const std::size_t left = available - read;
      std::size_t end = tested;
      if (in[end] != tc::CarriageReturn && in[end] != tc::LineFeed) {
        bool spaces = in[end] == tc::Space;
        end = length;
        for (; end < left && !isControl(in[end]); ++end) spaces = spaces && in[end] == tc::Space;
        if (!spaces || (end < left && in[end] != tc::CarriageReturn && in[end] != tc::LineFeed))
          break;
      }
      // The control bytes from there on, with the line ends among them: an LF right behind a
      // CR ends no further line. Most lines end in CR LF alone.
      std::size_t next = end;
      if (left - end > 2 && in[end] == tc::CarriageReturn && in[end + 1] == tc::LineFeed &&
          !isControl(in[end + 2])) {
        next = end + 2;
        ++lineEnds;
        lineStart = read + next;
      } else {
        std::uint64_t ended = 0;
        std::size_t start = 0;
        for (; next < left && isControl(in[next]); ++next) {
          std::uint8_t byte = in[next];
          if (byte != tc::CarriageReturn && byte != tc::LineFeed) break;
          if (byte == tc::CarriageReturn ||
              (byte == tc::LineFeed && (next == end || in[next - 1] != tc::CarriageReturn))) {
            ++ended;
          }
          if (byte == tc::CarriageReturn || byte == tc::LineFeed) start = next + 1;
        }
        if (next == left) break;  // more control bytes may follow in the next buffer
        lineEnds += ended;
        if (start != 0) lineStart = read + start;
      }
      read += next;
      written += valueEnd + prefixLength;
      ++count;
    }
    run.records = count;
    run.read = read;
    run.written = count == 0 ? 0 : written - prefixLength;
    run.lineEnds = lineEnds;
    run.lineStart = lineStart;
    return run;
  }
};
