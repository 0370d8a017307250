// The steps of the input check, in order: look-up, size, open, signature.
#include "driver/input_check.h"

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

namespace tc {
namespace {

// How far into a text input the check looks for the header of a binary table: a header of
// 249 fields of the widest names fits.
constexpr std::size_t LookedAtForBinary = std::size_t{64} * 1024;

// The file, with the bytes already read from it given first.
class ReplayedInput : public InputFile {
 public:
  ReplayedInput(std::unique_ptr<InputFile> file, std::vector<std::uint8_t> start)
      : file_(std::move(file)), start_(std::move(start)) {}

  ReadResult read(std::uint8_t* buffer, std::size_t capacity) override {
    if (given_ == start_.size()) return file_->read(buffer, capacity);
    std::size_t count = std::min(capacity, start_.size() - given_);
    std::copy_n(start_.begin() + static_cast<std::ptrdiff_t>(given_), count, buffer);
    given_ += count;
    return ReadResult{count, 0};
  }
  FileFacts facts() const override { return file_->facts(); }

 private:
  std::unique_ptr<InputFile> file_;
  std::vector<std::uint8_t> start_;
  std::size_t given_ = 0;
};

// A database or pattern file given to a text direction: it is signed, and a marker byte
// comes before any "|". No text that converts looks like that, since its header can hold
// neither a marker byte nor, as UTF-8, any byte from 0xF8 on.
std::optional<InvalidReason> binaryTableKind(std::span<const std::uint8_t> start) {
  if (start.size() <= SignatureSize || start[1] != SignatureSecond || start[2] != SignatureThird ||
      (start[0] != DatabaseLetter && start[0] != PatternLetter))
    return std::nullopt;
  auto marker = std::find_if(start.begin(), start.end(),
                             [](std::uint8_t byte) { return isMarker(byte) || byte == ColumnBar; });
  if (marker == start.end() || *marker == ColumnBar) return std::nullopt;
  return start[0] == DatabaseLetter ? InvalidReason::DatabaseFile : InvalidReason::PatternFile;
}

// Reads the start of a text input, up to its first "|" or marker byte, and gives the file
// back with those bytes still to be read. Read errors are left to the conversion, which
// meets them again.
std::unique_ptr<InputFile> lookAtTextStart(std::unique_ptr<InputFile> file,
                                           std::optional<InvalidReason>& binary) {
  std::vector<std::uint8_t> start(LookedAtForBinary);
  std::size_t filled = 0;
  int error = 0;
  while (filled < start.size() && error == 0) {
    ReadResult read = file->read(start.data() + filled, start.size() - filled);
    error = read.error;
    if (read.count == 0) break;
    std::span<const std::uint8_t> got(start.data() + filled, read.count);
    filled += read.count;
    if (filled >= SignatureSize && std::any_of(got.begin(), got.end(), [](std::uint8_t byte) {
          return isMarker(byte) || byte == ColumnBar;
        }))
      break;
  }
  start.resize(filled);
  binary = binaryTableKind(start);
  return std::make_unique<ReplayedInput>(std::move(file), std::move(start));
}

bool readSignature(ByteReader& reader, std::array<std::uint8_t, SignatureSize>& signature) {
  for (std::uint8_t& byte : signature) {
    if (reader.atEnd()) return false;
    byte = reader.get();
  }
  return (signature[0] == DatabaseLetter || signature[0] == PatternLetter) &&
         signature[1] == SignatureSecond && signature[2] == SignatureThird;
}

void setInvalid(CheckedInput& checked, InvalidReason reason, std::uint64_t size = 0) {
  checked.verdict = InputVerdict::Invalid;
  checked.invalid.reason = reason;
  checked.invalid.size = size;
}

}  // namespace

CheckedInput checkInput(Platform& platform, const std::string& name, ConversionMode mode,
                        FileErrorLatch& latch, const InputLayer& layer) {
  CheckedInput checked;
  const bool standardInput = name == StandardStreamName;
  if (standardInput) {
    // A table cannot be typed in, and a read would wait for the keyboard.
    if (platform.standardInputIsTerminal()) {
      setInvalid(checked, InvalidReason::Terminal);
      return checked;
    }
    // Reading a directory fails; it is no table, as a named one is not.
    if (platform.standardInputFacts().isDirectory) {
      setInvalid(checked, InvalidReason::Directory);
      return checked;
    }
    Opened<InputFile> opened = platform.openStandardInput();
    if (!opened.file) {
      latch.set(FileError{"", opened.error, FileRole::StandardInput});
      checked.verdict = InputVerdict::FileFailure;
      return checked;
    }
    checked.file = std::move(opened.file);
  } else {
    FileFacts found = platform.lookUp(name);
    if (!found.exists && found.error != 0) {
      // The name may be there: the system says why it cannot be looked at.
      latch.set(FileError{name, found.error});
      checked.verdict = InputVerdict::FileFailure;
      return checked;
    }
    if (!found.exists) return checked;  // NotFound
    if (found.isDirectory) {
      setInvalid(checked, InvalidReason::Directory);
      return checked;
    }
    // Only a binary table has a minimum; the smallest text that /pt writes is shorter.
    if (readsBinary(mode) && found.size < MinimumInputSize) {
      setInvalid(checked, InvalidReason::TooSmall, found.size);
      return checked;
    }
    Opened<InputFile> opened = platform.openInput(name);
    if (!opened.file) {
      latch.set(FileError{name, opened.error});
      checked.verdict = InputVerdict::FileFailure;
      return checked;
    }
    checked.file = std::move(opened.file);
  }
  if (!readsBinary(mode)) {
    std::optional<InvalidReason> binary;
    checked.file = lookAtTextStart(std::move(checked.file), binary);
    if (binary) {
      setInvalid(checked, *binary);
      checked.file.reset();
      return checked;
    }
  }
  if (layer) checked.file = layer(std::move(checked.file));
  checked.facts = checked.file->facts();
  checked.reader =
      std::make_unique<ByteReader>(*checked.file, latch, standardInput ? std::string() : name);
  // A pipe has no size to look up: it must deliver the minimum before it is accepted.
  bool largeEnough =
      !standardInput || !readsBinary(mode) || checked.reader->ensure(MinimumInputSize);
  bool signed_ = largeEnough &&
                 (!readsBinary(mode) || readSignature(*checked.reader, checked.invalid.signature));
  if (latch.isSet()) {
    checked.verdict = InputVerdict::FileFailure;
  } else if (!largeEnough) {
    setInvalid(checked, InvalidReason::TooSmall, checked.reader->window().size());
  } else if (!signed_) {
    setInvalid(checked, InvalidReason::Unsigned);
  } else {
    checked.verdict = InputVerdict::Accepted;
  }
  if (checked.verdict != InputVerdict::Accepted) {
    checked.reader.reset();
    checked.file.reset();
  }
  return checked;
}

}  // namespace tc
