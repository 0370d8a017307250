// The comparison of a conversion's bytes with an older output that may hold newer work.
#include "driver/newer_output.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tc {

bool mayHoldNewerWork(const FileFacts& output, const FileFacts& input) {
  return output.exists && output.isRegular && output.modified > input.modified;
}

ComparingOutput::ComparingOutput(std::unique_ptr<OutputFile> output,
                                 std::unique_ptr<InputFile> older)
    : output_(std::move(output)), older_(std::move(older)), opened_(older_->facts()) {}

int ComparingOutput::write(const std::uint8_t* data, std::size_t size) {
  // Pieces of the older output as large as the writes, read until they differ.
  for (std::size_t done = 0; !differs_ && done < size;) {
    const std::size_t want = size - done;
    if (buffer_.size() < want) buffer_.resize(want);
    ReadResult read = older_->read(buffer_.data(), want);
    if (read.error != 0 || read.count == 0 ||
        std::memcmp(buffer_.data(), data + done, read.count) != 0) {
      differs_ = true;
      break;
    }
    done += read.count;
  }
  return output_->write(data, size);
}

bool ComparingOutput::differs() {
  if (differs_) return true;
  std::uint8_t more = 0;
  ReadResult read = older_->read(&more, 1);
  const FileFacts now = older_->facts();
  differs_ = read.error != 0 || read.count != 0 || now.size != opened_.size ||
             now.modified != opened_.modified;
  return differs_;
}

}  // namespace tc
