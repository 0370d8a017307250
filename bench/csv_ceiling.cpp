// The CSV reading ceiling.
#include "bench/csv_ceiling.h"

#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "convert/vector_lanes.h"
#include "formats/table_format.h"

namespace tc::bench {
namespace {

// Copies the rows of a CSV into padded, marked records on one thread. tableWidths takes the column
// widths from a table's header; csvCeilingCopy then reads block by block, lets structural find the
// bytes that matter, gathers a row's fields as pointers into the block and writes them through
// Writer. Those pointers hold only until the block is moved or read over, so a row is written as
// soon as its line end is found. Errors travel as errno values; a write error stays in Writer
// until the closing drain.
constexpr std::size_t BlockSize = std::size_t{2} << 20;
// A row that stands across two blocks is carried in front of the next; no row is longer.
constexpr std::size_t Carried = std::size_t{1} << 20;

int writeAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t count = write(fd, data, size);
    if (count < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += count;
    size -= static_cast<std::size_t>(count);
  }
  return 0;
}

class Writer {
 public:
  explicit Writer(int fd) : fd_(fd), buffer_(BlockSize) {}
  // Empties the buffer first when fewer than count bytes are left. count must not exceed
  // BlockSize, since a drain frees no more than that.
  std::uint8_t* room(std::size_t count) {
    if (buffer_.size() - used_ < count) drain();
    return buffer_.data() + used_;
  }
  void advance(std::size_t count) { used_ += count; }
  int drain() {
    // After a failed write nothing more is written, yet the buffer is emptied all the same, so
    // callers may go on and ask once at the end.
    if (error_ == 0 && used_ > 0) error_ = writeAll(fd_, buffer_.data(), used_);
    used_ = 0;
    return error_;
  }

 private:
  int fd_;
  std::vector<std::uint8_t> buffer_;
  std::size_t used_ = 0;
  int error_ = 0;
};

// The places of separators, quotes and line ends in the 16 or 8 bytes at `at`.
unsigned structural(const std::uint8_t* at) {
  const Lanes::Vector v = Lanes::load(at);
  return Lanes::flagged(Lanes::either(
      Lanes::either(Lanes::equal(v, Lanes::repeat(',')), Lanes::equal(v, Lanes::repeat('"'))),
      Lanes::either(Lanes::equal(v, Lanes::repeat('\r')), Lanes::equal(v, Lanes::repeat('\n')))));
}

}  // namespace

std::vector<std::uint8_t> tableWidths(const std::string& table) {
  // The header: at most 249 descriptors of 2 + 255 bytes and their separators.
  std::ifstream in(table, std::ios::binary);
  std::string bytes(std::size_t{64} * 1024, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  std::vector<std::uint8_t> widths;
  for (std::size_t at = SignatureSize; at + 2 <= bytes.size();) {
    const auto width = static_cast<std::uint8_t>(bytes[at]);
    const auto length = static_cast<std::uint8_t>(bytes[at + 1]);
    widths.push_back(std::max(width, length));
    at += 2 + length;
    if (at >= bytes.size() || static_cast<std::uint8_t>(bytes[at]) != DescriptorSeparator) break;
    ++at;
  }
  return widths;
}

int csvCeilingCopy(const std::string& from, const std::string& to,
                   const std::vector<std::uint8_t>& widths) {
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    const int error = errno;
    close(in);
    return error;
  }
  std::vector<std::uint8_t> block(Carried + BlockSize + Lanes::Width);
  Writer writer(out);
  std::size_t held = 0;  // bytes carried in front of the block
  bool header = true;
  int error = 0;
  struct Field {
    const std::uint8_t* start;
    std::size_t length;
  };
  std::vector<Field> row;
  row.reserve(MaxFields + 1);
  const Lanes::Vector spaces = Lanes::repeat(' ');
  auto putRow = [&] {
    std::size_t size = 1;
    for (std::size_t field = 0; field < row.size(); ++field)
      size += 1 + (field < widths.size() ? widths[field] : 0);
    // Vectors are stored whole, up to one behind the row.
    std::uint8_t* at = writer.room(size + Lanes::Width);
    *at++ = RecordMark;
    for (std::size_t field = 0; field < row.size(); ++field) {
      const std::size_t width = field < widths.size() ? widths[field] : 0;
      const std::uint8_t* start = row[field].start;
      std::size_t length = row[field].length;
      *at++ = FieldMark;
      if (length > 0 && *start == '"') {
        // Quoted: its quotes taken off, a doubled one kept once.
        std::size_t kept = 0;
        // Starts behind the opening quote and ends before the closing one. Of "a""b", 6 bytes, it
        // keeps a, then one quote while i skips its twin, then b: 3 bytes.
        for (std::size_t i = 1; i + 1 < length && kept < width; ++i) {
          at[kept++] = start[i];
          if (start[i] == '"') ++i;
        }
        length = kept;
      } else {
        length = std::min(length, width);
        // Whole vectors also bring bytes from behind the field; the spaces or the next field
        // overwrite them.
        for (std::size_t i = 0; i < length; i += Lanes::Width)
          Lanes::store(at + i, Lanes::load(start + i));
      }
      for (std::size_t i = length; i < width; i += Lanes::Width) Lanes::store(at + i, spaces);
      at += width;
    }
    writer.advance(size);
  };
  for (;;) {
    const ssize_t count = read(in, block.data() + Carried, BlockSize);
    if (count < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    // The held bytes end where the read began, so a carried row and its rest lie in one piece:
    // with 100 held, begin is 100 bytes before the new data.
    std::uint8_t* const begin = block.data() + Carried - held;
    std::uint8_t* const end = block.data() + Carried + count;
    // The last vector may reach past the bytes read. Zeros match none of the bytes sought, and the
    // block has Width bytes to spare for them.
    std::memset(end, 0, Lanes::Width);
    std::uint8_t* fieldStart = begin;
    std::uint8_t* rowStart = begin;
    // Each scan starts at the start of a row, where no quote is open, so this need not be kept
    // between blocks.
    bool quoted = false;
    row.clear();
    for (std::uint8_t* at = begin; at < end; at += Lanes::Width) {
      for (unsigned bits = structural(at); bits != 0; bits &= bits - 1) {
        std::uint8_t* const place = at + std::countr_zero(bits);
        if (place >= end) break;
        const std::uint8_t byte = *place;
        if (byte == '"') {
          // A doubled quote flips this twice and so leaves it as it was.
          quoted = !quoted;
          continue;
        }
        if (quoted) continue;
        const bool lineEnd = byte != ',';
        // A line end right at the start of a row gives no field, which also covers the LF of a CR
        // LF pair. Behind a trailing comma the row already has a field, so the empty last one is
        // added.
        if (!lineEnd || place != fieldStart || !row.empty())
          row.push_back({fieldStart, static_cast<std::size_t>(place - fieldStart)});
        fieldStart = place + 1;
        if (lineEnd) {
          // The row is complete; an empty line gives none.
          if (!row.empty()) {
            if (!header) putRow();
            header = false;
          }
          row.clear();
          rowStart = fieldStart;
        }
      }
    }
    if (count == 0) break;
    // The row not yet ended goes in front of the next block, and is read again from its start.
    held = static_cast<std::size_t>(end - rowStart);
    // More would not fit in front of the next block. A quote left open can lead here, as no line
    // end counts inside it.
    if (held > Carried) {
      error = EFBIG;
      break;
    }
    std::memmove(block.data() + Carried - held, rowStart, held);
  }
  if (error == 0) error = writer.drain();
  if (error == 0) {
    *writer.room(2) = FieldMark;
    writer.advance(1);
    error = writer.drain();
  }
  close(in);
  if (close(out) != 0 && error == 0) error = errno;
  return error;
}

}  // namespace tc::bench
