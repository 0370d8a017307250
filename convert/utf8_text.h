// UTF-8 text over code page bytes. The decoding input hands the conversion the code page byte
// of each character of a UTF-8 text; the encoding output writes each code page byte it is
// given as its character's UTF-8 form. The conversions in between see one byte for each
// character, so widths, lines and columns count characters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "convert/byte_stream.h"
#include "formats/code_pages.h"
#include "formats/utf8_form.h"
#include "platform/platform.h"

namespace tc {

enum class EncodingProblem {
  InvalidUtf8,    // bytes that are no UTF-8 character: `sequence`
  NotInCodePage,  // a character the code page has no byte for: `character`, `sequence`
  NoCharacter,    // a table byte the code page has no character for: `sequence`, one byte
};

// What the decoder refused, and where: the position counts characters, and CR LF, a lone LF
// and a lone CR each end a line, as the text reader has it.
struct EncodingError {
  EncodingProblem problem{};
  std::uint64_t offset = 0;  // characters before it since the start of the text
  std::uint64_t line = 0;    // from 1
  std::uint64_t column = 0;  // from 1, in characters
  char32_t character = 0;
  std::array<std::uint8_t, MaxUtf8Length> sequence{};  // the bytes as they stand in the text
  std::size_t sequenceLength = 0;
};

// Where a text stands, for faults: line ends are counted as the bytes pass, CR LF, a lone
// LF and a lone CR each ending a line.
struct TextPosition {
  std::uint64_t offset = 0;
  std::uint64_t line = 1;
  std::uint64_t lineStart = 0;
  bool afterCr = false;  // the last byte passed was a CR
  void pass(const std::uint8_t* bytes, std::size_t count);
  // The fault `problem` at the place passed so far.
  EncodingError at(EncodingProblem problem) const;
};

enum class Utf8Step { Character, Invalid, Incomplete };

struct Utf8Sequence {
  Utf8Step step;
  std::size_t length;  // of the character; of the bytes refused or waiting
  char32_t point = 0;
};

// The character at `bytes`, a lead byte above 0x7F, of which `available` bytes are there.
// Overlong forms, surrogates and points above 0x10FFFF are invalid; an invalid sequence is as
// long as its bytes that could begin a character, at least one.
Utf8Sequence readUtf8Sequence(const std::uint8_t* bytes, std::size_t available);

// The code page byte of a character above 0x7F, or nothing.
std::optional<std::uint8_t> codePageByte(CodePage page, char32_t point);

// Reads a UTF-8 text from `file` and gives the code page bytes of its characters; a byte
// order mark at the start is dropped. At the first fault the text ends there, behind the
// characters before it, and the fault goes to `fault`, which outlives this object.
class Utf8DecodingInput : public InputFile {
 public:
  Utf8DecodingInput(std::unique_ptr<InputFile> file, CodePage page,
                    std::optional<EncodingError>& fault);

  ReadResult read(std::uint8_t* buffer, std::size_t capacity) override;
  FileFacts facts() const override { return file_->facts(); }
  // Bytes of the file decoded so far, for a progress display.
  std::uint64_t bytesDecoded() const { return decoded_; }

 private:
  // Decodes bytes[0, count) in place; returns the number of code page bytes made.
  std::size_t decode(std::uint8_t* bytes, std::size_t count);
  void refuse(EncodingProblem problem, const std::uint8_t* sequence, std::size_t length,
              char32_t character, std::size_t made, std::uint8_t* bytes);

  std::unique_ptr<InputFile> file_;
  const std::uint8_t* toByte_;  // by code point, below 0x10000; 0 where none
  const std::uint16_t* pairs_;  // by two bytes as a 16-bit load gives them
  std::optional<EncodingError>& fault_;
  std::array<std::uint8_t, MaxUtf8Length> carry_{};  // a character cut by the last read
  std::size_t carried_ = 0;
  std::uint64_t decoded_ = 0;
  TextPosition position_;  // of the code page bytes made
  bool ended_ = false;
};

// Writes the UTF-8 form of the code page bytes it is given to `file`, in pieces of PieceSize
// from a buffer that starts on a page, so that the kernel copies whole pages; what is left
// of a piece waits for the next write, or for the commit. A byte the code page has no
// character for fails the write with EILSEQ, nothing of its piece written, and is the fault.
class Utf8EncodingOutput : public OutputFile {
 public:
  Utf8EncodingOutput(std::unique_ptr<OutputFile> file, CodePage page);

  int write(const std::uint8_t* data, std::size_t size) override;
  int commit() override;
  const std::optional<EncodingError>& fault() const { return fault_; }

  // The piece's memory is all this adds.
  static constexpr std::size_t PieceSize = std::size_t{256} * 1024;

 private:
  static constexpr std::size_t PieceSlack = 128;

  int encode(const std::uint8_t* data, std::size_t size);
  int refuse(const std::uint8_t* data, std::size_t size);

  std::unique_ptr<OutputFile> file_;
  CodePage page_;
  const std::uint32_t* forms_;  // by byte
  PageBuffer piece_;
  std::size_t held_ = 0;  // bytes in the piece not written yet
  // Where the text stands, kept only for a page with bytes without characters.
  std::optional<TextPosition> position_;
  std::optional<EncodingError> fault_;
};

}  // namespace tc
