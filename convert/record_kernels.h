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
  static constexpr std::uint64_t Ones =
      Width == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << Width) - 1;

  // The bits of a per-byte table for the chunk at `at`, a multiple of Width.
  static std::uint64_t chunkBits(const std::uint64_t* table, std::size_t at) {
    return (table[at / 64] >> (at % 64)) & Ones;
  }
  // The bits of the chunk at `at` that lie before `end`.
  static std::uint64_t before(std::size_t end, std::size_t at) {
    return end - at >= Width ? Ones : (std::uint64_t{1} << (end - at)) - 1;
  }

  static tc::CopiedRun databaseToText(const tc::DatabaseRecordLayout::Plan& plan,
                                      const std::uint8_t* records, std::size_t available,
                                      std::uint8_t* text, std::size_t room) {
    const V firstMark = Lanes::splat(tc::RecordMark);
    const V markSpan = Lanes::splat(tc::FieldMark - tc::RecordMark);
    const V fieldMark = Lanes::splat(tc::FieldMark);
    const V space = Lanes::splat(tc::Space);
    const std::size_t stride = plan.stride;
    tc::CopiedRun run{};
    while (available - run.read >= stride + tc::RecordCopySlack &&
           room - run.written >= stride + 1 + tc::RecordCopySlack) {
      const std::uint8_t* in = records + run.read;
      std::uint8_t* out = text + run.written;
      std::uint64_t wrong = 0;
      for (std::size_t at = 0; at < stride; at += Width) {
        V bytes = Lanes::load(in + at);
        V above = Lanes::subtract(bytes, firstMark);
        std::uint64_t marks = Lanes::bits(Lanes::equal(Lanes::min(above, markSpan), above));
        std::uint64_t fields = Lanes::bits(Lanes::equal(bytes, fieldMark));
        wrong |= ((marks ^ chunkBits(plan.marks, at)) | (fields ^ chunkBits(plan.fieldMarks, at))) &
                 before(stride, at);
        // The line is the record moved on by one byte, its FieldMarks turned into spaces.
        V moved = Lanes::load(in + at + 1);
        Lanes::store(out + at, Lanes::select(Lanes::equal(moved, fieldMark), space, moved));
      }
      if (wrong != 0) break;
      // The next RecordMark stands where the last space goes; the line end follows it.
      out[stride - 2] = tc::Space;
      out[stride - 1] = tc::CarriageReturn;
      out[stride] = tc::LineFeed;
      run.read += stride;
      run.written += stride + 1;
      ++run.records;
    }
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
    tc::CopiedRun run{};
    if (plan.valueEnd == 0) return run;
    for (;;) {
      const std::size_t prefix = run.records == 0 ? 0 : plan.prefixLength;
      if (available - run.read < length + tc::RecordCopySlack ||
          room - run.written < prefix + plan.valueEnd + tc::RecordCopySlack)
        break;
      const std::uint8_t* in = lines + run.read;
      std::uint8_t* out = records + run.written;
      for (std::size_t i = 0; i < prefix; ++i) out[i] = plan.prefix[i];
      std::uint64_t stops = 0;
      for (std::size_t at = 0; at < tested; at += Width) {
        V bytes = Lanes::load(in + at);
        V shifted = Lanes::subtract(bytes, shift);
        stops |= Lanes::bits(Lanes::equal(Lanes::max(shifted, lowestStop), shifted)) &
                 before(tested, at);
        V isSeparator = Lanes::load(plan.separators + at);
        Lanes::store(out + prefix + at, Lanes::select(isSeparator, fieldMark, bytes));
      }
      if (stops != 0) break;

      // Only a line end counts in the last separator place; any other byte there is dropped
      // with the rest of the line, up to the control byte that ends it.
      const std::size_t left = available - run.read;
      std::size_t end = tested;
      if (in[end] != tc::CarriageReturn && in[end] != tc::LineFeed) {
        end = length;
        while (end < left && !isControl(in[end])) ++end;
      }
      // The control bytes from there on, with the line ends among them: an LF right behind a
      // CR ends no further line.
      std::size_t next = end;
      std::uint64_t lineEnds = 0;
      std::size_t lineStart = 0;
      for (; next < left && isControl(in[next]); ++next) {
        std::uint8_t byte = in[next];
        if (byte == tc::CarriageReturn ||
            (byte == tc::LineFeed && (next == end || in[next - 1] != tc::CarriageReturn))) {
          ++lineEnds;
        }
        if (byte == tc::CarriageReturn || byte == tc::LineFeed) lineStart = next + 1;
      }
      if (next == left) break;  // more control bytes may follow in the next buffer
      run.lineEnds += lineEnds;
      if (lineStart != 0) run.lineStart = run.read + lineStart;
      run.read += next;
      run.written += prefix + plan.valueEnd;
      ++run.records;
    }
    return run;
  }
};
