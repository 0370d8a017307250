// What --info tells of a table file: its kind, its fields with their widths, its records and
// how it ends, read without converting it; as text lines or as CSV.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/byte_stream.h"
#include "driver/message_text.h"
#include "formats/code_pages.h"
#include "formats/table_format.h"
#include "messages/catalog.h"

namespace tc {

struct ListedField {
  std::string name;  // bytes of the table's code page
  std::uint8_t width = 0;
};

struct TableListing {
  TableKind kind = TableKind::Database;
  std::vector<ListedField> fields;
  std::uint64_t records = 0;
  enum class Ending { EndMark, CutShort, HeaderCutShort, TooManyFields };
  Ending ending = Ending::EndMark;
  std::uint64_t endOffset = 0;  // where the input ended early, or the field too many starts
  bool whole() const { return ending == Ending::EndMark; }
};

// Reads the table behind its signature. A pattern's end is that of its header.
TableListing listTable(ByteReader& reader, TableKind kind);

// The listing as lines: a heading with the name, then a line per field. With `utf8`, names
// are shown as the characters of that code page.
DetailText listingText(const MessageCatalog& catalog, const TableListing& listing,
                       std::string_view name, std::optional<CodePage> utf8);
// The CSV header row of the listings.
std::string listingCsvHeader();
// The listing as CSV rows, one per field (one without a field for a table of none); names as
// UTF-8 of `utf8` when given, else the table's bytes, as /dt --csv writes them.
std::string listingCsv(const TableListing& listing, std::string_view name,
                       std::optional<CodePage> utf8);

}  // namespace tc
