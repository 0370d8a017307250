// The loops of the record fast paths, written once for any vector width. Each file that
// builds them for one instruction set includes this inside a namespace of its own, after the
// intrinsics it needs; the loops call nothing but the `Lanes` they are given, so no code
// built for one processor is shared with code built for another.
//
// Lanes provides: Vector, Width (bytes), load, store, splat, subtract, min, max, equal
// (0xFF per equal byte), select(mask, ifSet, ifClear) and bits (one bit per byte, the first
// byte lowest).

template <class Lanes>
struct Kernels {
  using V = typename Lanes::Vector;
  static constexpr std::size_t Width = Lanes::Width;

  // The plans are read into locals first: every byte stored through the output pointers
  // could otherwise alias them, and the compiler would load them again after each store.
  static tc::CopiedRun databaseToText(const tc::DatabaseRecordLayout::Plan& plan,
                                      const std::uint8_t* records, std::size_t available,
                                      std::uint8_t* text, std::size_t room) {
    const V firstMark = Lanes::splat(tc::RecordMark);
    const V markSpan = Lanes::splat(tc::FieldMark - tc::RecordMark);
    const V fieldMark = Lanes::splat(tc::FieldMark);
    const V space = Lanes::splat(tc::Space);
    const std::size_t stride = plan.stride;
    const std::size_t chunks = plan.chunks;
    const tc::ChunkMasks* const masks = plan.masks;
    tc::CopiedRun run{};
    std::size_t read = 0;
    std::size_t written = 0;
    while (available - read >= stride + tc::RecordCopySlack &&
           room - written >= stride + 1 + tc::RecordCopySlack) {
      const std::uint8_t* in = records + read;
      std::uint8_t* out = text + written;
      std::uint64_t wrong = 0;
      for (std::size_t chunk = 0, at = 0; chunk < chunks; ++chunk, at += Width) {
        V bytes = Lanes::load(in + at);
        V above = Lanes::subtract(bytes, firstMark);
        std::uint64_t marks = Lanes::bits(Lanes::equal(Lanes::min(above, markSpan), above));
        std::uint64_t fields = Lanes::bits(Lanes::equal(bytes, fieldMark));
        const tc::ChunkMasks expected = masks[chunk];
        wrong |= ((marks ^ expected.marks) | (fields ^ expected.fieldMarks)) & expected.tested;
        // The line is the record moved on by one byte, its FieldMarks turned into spaces.
        V moved = Lanes::load(in + at + 1);
        Lanes::store(out + at, Lanes::select(Lanes::equal(moved, fieldMark), space, moved));
      }
      // The mark behind the closing ones may still be an EndMark, which ends the table.
      if (wrong != 0 || in[stride - 1] != tc::RecordMark) break;
      // The next RecordMark stands where the last space goes; the line end follows it.
      out[stride - 2] = tc::Space;
      out[stride - 1] = tc::CarriageReturn;
      out[stride] = tc::LineFeed;
      read += stride;
      written += stride + 1;
      ++run.records;
    }
    run.read = read;
    run.written = written;
    return run;
  }

  static bool isControl(std::uint8_t byte) { return byte <= tc::LastControlByte; }

  static tc::CopiedRun textToDatabase(const tc::TextLineLayout::Plan& plan,
                                      const std::uint8_t* lines, std::size_t available,
                                      std::uint8_t* records, std::size_t room) {
    // Shifted down by 0x20, control bytes wrap to the top and markers stay just below them.
    const V shift = Lanes::splat(tc::LastControlByte + 1);
    const V lowestStop = Lanes::splat(tc::FirstMarker - (tc::LastControlByte + 1));
    const V fieldMark = Lanes::splat(tc::FieldMark);
    const std::size_t length = plan.length;
    const std::size_t tested = length - 1;
    const std::size_t valueEnd = plan.valueEnd;
    const std::size_t chunks = plan.chunks;
    const tc::ChunkMasks* const masks = plan.masks;
    const std::uint8_t* const separators = plan.separators;
    const std::uint8_t* const prefixBytes = plan.prefix;
    const std::size_t prefixLength = plan.prefixLength;
    tc::CopiedRun run{};
    if (valueEnd == 0) return run;
    std::size_t read = 0;
    std::size_t written = 0;
    std::size_t lineStart = 0;
    std::uint64_t lineEnds = 0;
    for (;;) {
      const std::size_t prefix = run.records == 0 ? 0 : prefixLength;
      if (available - read < length + tc::RecordCopySlack ||
          room - written < prefix + length + tc::RecordCopySlack)
        break;
      const std::uint8_t* in = lines + read;
      std::uint8_t* out = records + written;
      // The values' stores cover whatever the prefix's last vector leaves behind it.
      for (std::size_t at = 0; at < prefix; at += Width)
        Lanes::store(out + at, Lanes::load(prefixBytes + at));
      std::uint64_t stops = 0;
      for (std::size_t chunk = 0, at = 0; chunk < chunks; ++chunk, at += Width) {
        V bytes = Lanes::load(in + at);
        V shifted = Lanes::subtract(bytes, shift);
        stops |= Lanes::bits(Lanes::equal(Lanes::max(shifted, lowestStop), shifted)) &
                 masks[chunk].tested;
        V isSeparator = Lanes::load(separators + at);
        Lanes::store(out + prefix + at, Lanes::select(isSeparator, fieldMark, bytes));
      }
      if (stops != 0) break;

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
      std::uint64_t ended = 0;
      std::size_t start = 0;
      if (left - end > 2 && in[end] == tc::CarriageReturn && in[end + 1] == tc::LineFeed &&
          !isControl(in[end + 2])) {
        next = start = end + 2;
        ended = 1;
      } else {
        for (; next < left && isControl(in[next]); ++next) {
          std::uint8_t byte = in[next];
          if (byte == tc::CarriageReturn ||
              (byte == tc::LineFeed && (next == end || in[next - 1] != tc::CarriageReturn))) {
            ++ended;
          }
          if (byte == tc::CarriageReturn || byte == tc::LineFeed) start = next + 1;
        }
        if (next == left) break;  // more control bytes may follow in the next buffer
      }
      lineEnds += ended;
      if (start != 0) lineStart = read + start;
      read += next;
      written += prefix + valueEnd;
      ++run.records;
    }
    run.read = read;
    run.written = written;
    run.lineEnds = lineEnds;
    run.lineStart = lineStart;
    return run;
  }
};
