// The steps of the input check, in order: look-up, size, open, signature.
#include "driver/input_check.h"

namespace tc {
namespace {

bool readSignature(ByteReader& reader) {
  std::uint8_t signature[SignatureSize] = {};
  for (std::uint8_t& byte : signature) {
    if (reader.atEnd()) return false;
    byte = reader.get();
  }
  return (signature[0] == DatabaseLetter || signature[0] == PatternLetter) &&
         signature[1] == SignatureSecond && signature[2] == SignatureThird;
}

}  // namespace

CheckedInput checkInput(Platform& platform, const std::string& name, ConversionMode mode,
                        FileErrorLatch& latch, const InputLayer& layer) {
  CheckedInput checked;
  const bool standardInput = name == StandardStreamName;
  if (standardInput) {
    Opened<InputFile> opened = platform.openStandardInput();
    if (!opened.file) {
      latch.set(FileError{"", opened.error, FileRole::StandardInput});
      checked.verdict = InputVerdict::FileFailure;
      return checked;
    }
    checked.file = std::move(opened.file);
  } else {
    FileFacts found = platform.lookUp(name);
    if (!found.exists) return checked;  // NotFound
    if (found.isDirectory || found.size < MinimumInputSize) {
      checked.verdict = InputVerdict::Invalid;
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
  bool largeEnough = !standardInput || checked.reader->ensure(MinimumInputSize);
  bool signed_ = largeEnough && (!readsBinary(mode) || readSignature(*checked.reader));
  if (latch.isSet()) {
    checked.verdict = InputVerdict::FileFailure;
  } else if (!signed_) {
    checked.verdict = InputVerdict::Invalid;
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
