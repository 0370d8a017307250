// An older output changed after its input may hold work made since. What this conversion
// writes is compared with it on the way, so that the commit replaces it only when nothing
// would be lost (or when -f says so).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/platform.h"

namespace tc {

// Whether an existing output must be compared before it is replaced: it is a file whose
// modification time is later than its input's.
bool mayHoldNewerWork(const FileFacts& output, const FileFacts& input);

// Passes each write on to `output` and compares it with the bytes of `older` at the same
// place. A failed read of the older output counts as a difference.
class ComparingOutput : public OutputFile {
 public:
  ComparingOutput(std::unique_ptr<OutputFile> output, std::unique_ptr<InputFile> older);

  int write(const std::uint8_t* data, std::size_t size) override;
  int commit() override { return output_->commit(); }
  int directorySyncError() const override { return output_->directorySyncError(); }

  // After the last write: whether the older output holds other bytes than those written, or
  // more of them, or has changed since it was opened.
  bool differs();

 private:
  std::unique_ptr<OutputFile> output_;
  std::unique_ptr<InputFile> older_;
  FileFacts opened_;
  std::vector<std::uint8_t> buffer_;
  bool differs_ = false;
};

}  // namespace tc
