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
      const std::size_t left = available - read;
      std::size_t end = tested;
      if (in[end] != tc::CarriageReturn && in[end] != tc::LineFeed) {
        end = length;
        while (end < left && !isControl(in[end])) ++end;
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
