// Database and pattern files to JSON Lines: the JSON sink of the record walk. An object holds
// the trimmed columns of the text line its record gives, one member for every field of the
// header, and there is no object where the text line would be empty, as for CSV.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "convert/json_conversion.h"
#include "convert/record_walk.h"
#include "formats/utf8_form.h"

namespace tc {
namespace {

// Each byte of the code page as it stands in a JSON string: its character in UTF-8, a quote
// and a backslash escaped, a control byte as \n, \t and the like or \u00XX.
struct JsonForm {
  std::array<std::array<std::uint8_t, 8>, 256> bytes{};
  std::array<std::uint8_t, 256> lengths{};

  explicit JsonForm(CodePage page) {
    for (unsigned byte = 0; byte < 256; ++byte) {
      std::string form;
      switch (byte) {
        case '"':
          form = "\\\"";
          break;
        case '\\':
          form = "\\\\";
          break;
        case '\b':
          form = "\\b";
          break;
        case '\f':
          form = "\\f";
          break;
        case '\n':
          form = "\\n";
          break;
        case '\r':
          form = "\\r";
          break;
        case '\t':
          form = "\\t";
          break;
        default:
          if (byte <= LastControlByte) {
            constexpr char Hex[] = "0123456789abcdef";
            form = std::string("\\u00") + Hex[byte >> 4] + Hex[byte & 0xF];
          } else {
            const char32_t point = toUnicode(page, static_cast<std::uint8_t>(byte));
            std::uint8_t utf8[MaxUtf8Length];
            const std::size_t length = encodeUtf8(point != 0 ? point : U'\uFFFD', utf8);
            form.assign(reinterpret_cast<const char*>(utf8), length);
          }
      }
      std::memcpy(bytes[byte].data(), form.data(), form.size());
      lengths[byte] = static_cast<std::uint8_t>(form.size());
    }
  }

  // Writes the JSON form of `bytes`, up to 8 bytes behind it.
  std::uint8_t* put(std::uint8_t* out, std::span<const std::uint8_t> text) const {
    for (std::uint8_t byte : text) {
      std::memcpy(out, bytes[byte].data(), 8);
      out += lengths[byte];
    }
    return out;
  }
  std::string of(std::span<const std::uint8_t> text) const {
    std::string form(text.size() * 8, '\0');
    auto* out = reinterpret_cast<std::uint8_t*>(form.data());
    form.resize(static_cast<std::size_t>(put(out, text) - out));
    return form;
  }
};

std::span<const std::uint8_t> trimmed(std::span<const std::uint8_t> bytes) {
  std::size_t length = bytes.size();
  while (length > 0 && bytes[length - 1] == Space) --length;
  return bytes.first(length);
}

// The members' names as they are written, "NAME":, one after the other.
struct Keys {
  std::string bytes;
  std::vector<std::size_t> starts{0};
  std::span<const std::uint8_t> of(int field) const {
    const auto at = static_cast<std::size_t>(field);
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()) + starts[at],
            starts[at + 1] - starts[at]};
  }
};

class JsonRows {
 public:
  // JSON holds every byte.
  static constexpr bool TellsValues = false;
  JsonRows(const JsonForm& form, const Keys& keys, int count)
      : form_(form), keys_(keys), count_(count) {}

  void value(std::uint8_t*& out, int field, const std::uint8_t* bytes, std::size_t length,
             std::size_t /*width*/, const std::uint8_t* /*block*/) {
    if (field < count_) put(out, field, std::span(bytes, length));
    lineHasText_ = true;  // the value was padded to its column
  }
  // An empty value that ends the line at its start leaves it empty: nothing is written yet.
  void cutValue(std::uint8_t*& out, int field, const std::uint8_t* bytes, std::size_t length,
                std::size_t /*width*/, const std::uint8_t* /*block*/) {
    if (field < count_ && (length > 0 || lineHasText_ || field > 0))
      put(out, field, std::span(bytes, length));
    lineHasText_ = lineHasText_ || length > 0;
  }
  void lineEnd(std::uint8_t*& out) { endRow(out); }
  // The EndMark's separator space is text of the line.
  void tableEnd(std::uint8_t*& out) {
    lineHasText_ = true;
    endRow(out);
  }
  void inputEnd(std::uint8_t*& out) { endRow(out); }
  static void newBytes() {}

 private:
  void put(std::uint8_t*& out, int field, std::span<const std::uint8_t> value) {
    *out++ = field == 0 ? '{' : ',';
    const std::span<const std::uint8_t> key = keys_.of(field);
    std::memcpy(out, key.data(), key.size());
    out += key.size();
    *out++ = '"';
    out = form_.put(out, trimmed(value));
    *out++ = '"';
    written_ = field + 1;
  }

  void endRow(std::uint8_t*& out) {
    if (lineHasText_) {
      for (int field = written_; field < count_; ++field) {
        *out++ = field == 0 ? '{' : ',';
        const std::span<const std::uint8_t> key = keys_.of(field);
        std::memcpy(out, key.data(), key.size());
        out += key.size();
        *out++ = '"';
        *out++ = '"';
      }
      *out++ = '}';
      *out++ = '\n';
    }
    written_ = 0;
    lineHasText_ = false;
  }

  const JsonForm& form_;
  const Keys& keys_;
  int count_;
  int written_ = 0;
  bool lineHasText_ = false;
};

class JsonSink {
 public:
  JsonSink(ByteWriter& output, TableKind kind, CodePage page)
      : output_(output), kind_(kind), form_(page) {}

  static constexpr bool CopiesWholeRecords = false;
  static constexpr bool HoldsEveryByte = true;
  // A value whose every byte takes the longest form, and the end of its row: every member's
  // name with an empty value.
  std::size_t fieldRoom() const {
    return std::size_t{8} * (UINT8_MAX + 8) + keys_.bytes.size() +
           std::size_t{4} * static_cast<std::size_t>(count_) + 16;
  }

  void name(std::span<const std::uint8_t> name, std::size_t column) {
    keys_.bytes += '"' + form_.of(trimmed(name)) + "\":";
    keys_.starts.push_back(keys_.bytes.size());
    columns_.push_back(column);
    ++count_;
  }
  // A name the input cut short stands as far as it goes: nothing when empty.
  void cutName(std::span<const std::uint8_t> cut) {
    if (!cut.empty()) name(cut, cut.size());
  }
  // A pattern's object of names and widths; a database's names are those of its objects.
  void headerEnd() {
    if (kind_ != TableKind::Pattern) return;
    std::string object = "{";
    for (int field = 0; field < count_; ++field) {
      const std::span<const std::uint8_t> key = keys_.of(field);
      // Appended piece by piece: GCC 12 takes operator+ here for an overlapping copy.
      if (field > 0) object += ',';
      object.append(reinterpret_cast<const char*>(key.data()), key.size());
      object += std::to_string(columns_[static_cast<std::size_t>(field)]);
    }
    object += "}\n";
    output_.write(std::span(reinterpret_cast<const std::uint8_t*>(object.data()), object.size()));
  }
  void headerCut() {
    if (count_ > 0) headerEnd();
  }
  std::uint64_t nameColumn(std::span<const std::uint8_t> /*name*/, std::size_t /*at*/) const {
    return 0;
  }

  JsonRows rows() const { return {form_, keys_, count_}; }

 private:
  ByteWriter& output_;
  TableKind kind_;
  JsonForm form_;
  Keys keys_;
  std::vector<std::size_t> columns_;
  int count_ = 0;
};

}  // namespace

ConversionResult convertBinaryToJson(ByteReader& input, ByteWriter& output, TableKind kind,
                                     CodePage page, ContentWarnings* warnings) {
  ConversionStats stats;
  JsonSink sink(output, kind, page);
  return walkTable(input, output, kind, sink, warnings, stats);
}

}  // namespace tc
