// The UTF-8 side of one file's conversion as one object: the decoder of a text input (a new
// one for each reading of it), the encoder of a text output, and the fault that ended the
// text, which the driver asks of it alone.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "convert/utf8_text.h"
#include "driver/input_check.h"
#include "formats/code_pages.h"
#include "platform/platform.h"

namespace tc {

class Utf8Codec {
 public:
  Utf8Codec() = default;
  Utf8Codec(const Utf8Codec&) = delete;
  Utf8Codec& operator=(const Utf8Codec&) = delete;

  // The layer that decodes a text input in UTF-8 over `page`. Each reading gets a decoder of
  // its own, the latest followed here, and every one of them puts its fault here.
  InputLayer decoding(CodePage page) {
    return [this, page](std::unique_ptr<InputFile> file) -> std::unique_ptr<InputFile> {
      auto decoded = std::make_unique<Utf8DecodingInput>(std::move(file), page, decodingFault_);
      decoder_ = decoded.get();
      return decoded;
    };
  }
  // Lays the encoder of a text output in UTF-8 over `page` in front of `output`.
  void encode(std::unique_ptr<OutputFile>& output, CodePage page) {
    auto encoded = std::make_unique<Utf8EncodingOutput>(std::move(output), page);
    encoder_ = encoded.get();
    output = std::move(encoded);
  }

  bool decodes() const { return decoder_ != nullptr; }
  bool encodes() const { return encoder_ != nullptr; }
  // Bytes of the input the current reading has decoded.
  std::uint64_t bytesDecoded() const { return decoder_->bytesDecoded(); }
  // Where the decoders put the fault that ends the text; for the conversion, which settles
  // it against what it refused.
  const std::optional<EncodingError>* decodingFault() const {
    return decoder_ != nullptr ? &decodingFault_ : nullptr;
  }
  // A table byte the code page has no character for, which stopped the encoder.
  bool unencodable() const { return encoder_ != nullptr && encoder_->fault(); }
  // What ended the UTF-8 text, either way.
  std::optional<EncodingError> fault() const {
    if (decodingFault_) return decodingFault_;
    return unencodable() ? encoder_->fault() : std::nullopt;
  }

 private:
  Utf8DecodingInput* decoder_ = nullptr;
  std::optional<EncodingError> decodingFault_;
  Utf8EncodingOutput* encoder_ = nullptr;
};

}  // namespace tc
