// The table of --like and the two passes over a CSV.
#include "driver/csv_files.h"

#include <cerrno>
#include <utility>

#include "convert/binary_header.h"
#include "convert/conversions.h"
#include "convert/utf8_sniff.h"
#include "platform/memory_files.h"

namespace tc {
namespace {

// Hands each piece read on to the scratch file too. A failed write is kept in `error`, to be
// told as the scratch file's, and ends the copy; the reading goes on.
class CopyingInput : public InputFile {
 public:
  CopyingInput(std::unique_ptr<InputFile> source, ScratchFile& copy, int& error)
      : source_(std::move(source)), copy_(copy), error_(error) {}
  ReadResult read(std::uint8_t* buffer, std::size_t capacity) override {
    ReadResult result = source_->read(buffer, capacity);
    if (result.error == 0 && result.count > 0 && error_ == 0)
      error_ = copy_.write(buffer, result.count);
    return result;
  }
  FileFacts facts() const override { return source_->facts(); }

 private:
  std::unique_ptr<InputFile> source_;
  ScratchFile& copy_;
  int& error_;
};

// Runs one conversion into bytes in memory.
template <class Convert>
std::string toMemory(FileErrorLatch& latch, Convert convert) {
  std::string made;
  MemoryOutputFile out([&made](std::string written) { made = std::move(written); });
  {
    ByteWriter writer(out, latch, "");
    convert(writer);
    writer.flush();
  }
  out.commit();
  return made;
}

std::string readWhole(ByteReader& reader) {
  std::string bytes;
  for (auto window = reader.window(); !window.empty(); window = reader.window()) {
    bytes.append(reinterpret_cast<const char*>(window.data()), window.size());
    reader.skip(window.size());
  }
  return bytes;
}

}  // namespace

namespace {

// The names and widths of a database or pattern file's header as they are stored, behind its
// signature: the names without the trailing spaces a CSV cannot carry, each column as wide as
// its width or its name, whichever is the larger. A header cut short is told as /dt tells
// it, at the byte where the file ends, in `reasons`.
ConversionResult columnsOfHeader(ByteReader& input, TableColumns& columns,
                                 ContentWarnings& reasons) {
  FieldWidths widths;
  HeaderReader header(input, widths);
  for (;;) {
    const std::uint64_t at = input.offset();
    const HeaderReader::Step step = header.next();
    if (step == HeaderReader::Step::TooManyFields)
      return ContentError{.problem = ContentProblem::TooManyFields, .byteOffset = at};
    if (step == HeaderReader::Step::Truncated || !header.ended()) {
      reasons.add(
          ContentWarning{.notice = ContentNotice::HeaderCutShort, .byteOffset = input.offset()});
      return std::nullopt;
    }
    std::span<const std::uint8_t> name = header.name();
    while (!name.empty() && name.back() == Space) name = name.first(name.size() - 1);
    columns.names.emplace_back(name.begin(), name.end());
    columns.widths.push_back(widths[widths.count() - 1]);
    if (header.last()) return std::nullopt;
  }
}

}  // namespace

LikeTable readLikeTable(Platform& platform, const std::string& name, std::optional<CodePage> utf8) {
  LikeTable table;
  FileErrorLatch latch;
  std::string header;
  CheckedInput input = checkInput(platform, name, ConversionMode::PatternToText, latch);
  const bool binary = input.verdict == InputVerdict::Accepted;
  if (binary) {
    table.refused = columnsOfHeader(*input.reader, table.columns, table.reasons);
  } else if (input.verdict == InputVerdict::Invalid &&
             (input.invalid.reason == InvalidReason::Unsigned ||
              input.invalid.reason == InvalidReason::TooSmall)) {
    // Not a database or pattern file: a text table, of any size.
    table.utf8 = utf8;
    InputLayer decoding;
    if (utf8) {
      decoding = [&](std::unique_ptr<InputFile> file) -> std::unique_ptr<InputFile> {
        return std::make_unique<Utf8DecodingInput>(std::move(file), *utf8, table.fault);
      };
    }
    input = checkInput(platform, name, ConversionMode::TextToPattern, latch, decoding);
    if (input.verdict == InputVerdict::Accepted) header = readWhole(*input.reader);
  }
  table.verdict = input.verdict;
  table.invalid = input.invalid;
  if (latch.isSet()) {
    table.verdict = InputVerdict::FileFailure;
    table.fileError = *latch.error();
    return table;
  }
  if (table.verdict == InputVerdict::Accepted &&
      (table.refused || table.fault || !table.reasons.empty()))
    table.verdict = InputVerdict::Invalid;
  if (table.verdict != InputVerdict::Accepted || binary) return table;
  // A text table's names and widths are those the text conversion gives its header line.
  MemoryInputFile headerFile(header);
  ByteReader headerReader(headerFile, latch, "");
  if (!utf8) {
    ContentWarnings start;
    warnOfTextStart(headerReader, start);
    if (start.has(ContentNotice::ByteOrderMark)) {
      for (const ContentWarning& warning : start.kept())
        if (warning.notice == ContentNotice::ByteOrderMark) table.reasons.add(warning);
      table.verdict = InputVerdict::Invalid;
      return table;
    }
  }
  const std::string pattern = toMemory(latch, [&](ByteWriter& out) {
    table.refused = convertTextToBinary(headerReader, out, TableKind::Pattern);
  });
  if (!table.refused && !columnsOfPattern(pattern, table.columns))
    table.refused = ContentError{.problem = ContentProblem::HeaderUnterminated, .line = 1};
  if (table.refused) table.verdict = InputVerdict::Invalid;
  return table;
}

CsvConversion::CsvConversion(Platform& platform, std::string name, ConversionMode mode,
                             const RunFlags& flags)
    : platform_(platform),
      name_(std::move(name)),
      mode_(mode),
      twoPasses_(!readsBinary(mode) && !flags.like),
      check_(flags.check),
      separator_(flags.csvSeparator) {}

InputLayer CsvConversion::layer(InputLayer decoding) {
  decoding_ = decoding;
  if (!twoPasses_ || check_) return decoding;
  // A regular file is opened again for the second pass, or read again through standard
  // input; anything else is copied.
  const bool standardInput = name_ == StandardStreamName;
  if ((standardInput ? platform_.standardInputFacts() : platform_.lookUp(name_)).isRegular)
    return decoding;
  return [this, decoding](std::unique_ptr<InputFile> file) -> std::unique_ptr<InputFile> {
    Opened<ScratchFile> copy = platform_.createScratchFile();
    copyError_ = copy.error;  // told after the input check
    if (!copy.file) return decoding ? decoding(std::move(file)) : std::move(file);
    copy_ = std::move(copy.file);
    std::unique_ptr<InputFile> copying =
        std::make_unique<CopyingInput>(std::move(file), *copy_, copyError_);
    return decoding ? decoding(std::move(copying)) : std::move(copying);
  };
}

std::unique_ptr<InputFile> CsvConversion::openAgain(FileErrorLatch& latch, const FileFacts& first) {
  const bool standardInput = name_ == StandardStreamName;
  // Never waits: a FIFO put in the file's place would hold the run for good.
  Opened<InputFile> opened =
      standardInput ? platform_.openStandardInputAgain() : platform_.openInputNow(name_);
  if (!opened.file) {
    if (opened.error == ENOENT) {
      changed_ = true;
    } else {
      latch.set(FileError{standardInput ? std::string() : name_, opened.error,
                          standardInput ? FileRole::StandardInput : FileRole::Named});
    }
    return nullptr;
  }
  const FileFacts now = opened.file->facts();
  changed_ = !now.isRegular || now.device != first.device || now.inode != first.inode ||
             now.size != first.size || now.modified != first.modified;
  if (changed_) return nullptr;
  return std::move(opened.file);
}

void CsvConversion::convert(ByteReader& input, OutputFile& output, FileErrorLatch& latch,
                            const std::string& outputName, const TableColumns* like,
                            ConversionOutcome& outcome, const FileFacts& first, bool measureOnly) {
  const TableKind kind = tableKind(mode_);
  ContentWarnings* warnings = &outcome.warnings;
  // The refusal is known before the last write, which the driver's output then drops.
  auto write = [&](ByteReader& from, auto convert) {
    ByteWriter writer(output, latch, outputName);
    outcome.refused = convert(from, writer);
    writer.flush();
  };
  if (readsBinary(mode_)) {
    write(input, [&](ByteReader& from, ByteWriter& to) {
      return convertBinaryToCsv(from, to, kind, warnings,
                                separatorByte(separator_.value_or(CsvSeparator::Comma)));
    });
    return;
  }
  if (like != nullptr) {
    write(input, [&](ByteReader& from, ByteWriter& to) {
      return convertCsvToBinary(from, to, kind, *like, true, separator_, warnings);
    });
    return;
  }
  auto copyFailed = [&] {
    if (copyError_ == 0) return false;
    latch.set(FileError{platform_.scratchDirectory(), copyError_, FileRole::Scratch});
    return true;
  };
  if (copyFailed()) return;
  TableColumns columns;
  std::optional<CsvSeparator> separator = separator_;
  // A check that needs no bytes has all it tells from the widths pass.
  if (measureOnly) warnOfTextStart(input, *warnings);
  outcome.refused = measureCsvColumns(input, columns, separator);
  if (copyFailed() || outcome.refused || latch.isSet() || measureOnly) return;
  again_ = copy_ ? copy_->readBack() : openAgain(latch, first);
  if (!again_) {
    outcome.changedWhileRead = changed_;
    return;
  }
  if (decoding_) again_ = decoding_(std::move(again_));
  // A failed read of the copy is the scratch file's, not the input's.
  FileErrorLatch copyLatch;
  ByteReader second(*again_, copy_ ? copyLatch : latch,
                    name_ == StandardStreamName ? std::string() : name_);
  if (nextPass_) nextPass_(second);
  write(second, [&](ByteReader& from, ByteWriter& to) {
    return convertCsvToBinary(from, to, kind, columns, false, separator, warnings);
  });
  if (copyLatch.isSet())
    latch.set(FileError{platform_.scratchDirectory(), copyLatch.error()->code, FileRole::Scratch});
}

}  // namespace tc
