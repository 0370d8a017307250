// The steps of the input check, in order: look-up, size, open, signature.
#include "driver/input_check.h"

namespace tc {
namespace {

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
                        FileErrorLatch& latch, const InputLayer& layer, std::uint64_t minimumSize) {
  CheckedInput checked;
  const bool standardInput = name == StandardStreamName;
  if (standardInput) {
    // A table cannot be typed in, and a read would wait for the keyboard.
    if (platform.standardInputIsTerminal()) {
      setInvalid(checked, InvalidReason::Terminal);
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
    if (found.size < minimumSize) {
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
  if (layer) checked.file = layer(std::move(checked.file));
  checked.facts = checked.file->facts();
  checked.reader =
      std::make_unique<ByteReader>(*checked.file, latch, standardInput ? std::string() : name);
  // A pipe has no size to look up: it must deliver the minimum before it is accepted.
  bool largeEnough = !standardInput || checked.reader->ensure(minimumSize);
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
