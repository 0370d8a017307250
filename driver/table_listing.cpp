// Reading a table for --info, and its two forms.
#include "driver/table_listing.h"

#include <algorithm>

#include "convert/binary_header.h"
#include "driver/console_text.h"
#include "formats/utf8_form.h"

namespace tc {
namespace {

// Counts the records up to the end mark; every record starts with its mark, and no value
// byte is one.
void countRecords(ByteReader& reader, TableListing& listing) {
  // The reader hands out its input window by window, and an empty window means the input is over.
  // Marks are single bytes, so none can be split between two windows.
  for (std::span<const std::uint8_t> bytes = reader.window(); !bytes.empty();
       bytes = reader.window()) {
    const auto end = std::find(bytes.begin(), bytes.end(), EndMark);
    // The count stops at the end mark, or at the window's end when the mark is not in it, so bytes
    // behind the mark add no records.
    listing.records += static_cast<std::uint64_t>(std::count(bytes.begin(), end, RecordMark));
    if (end != bytes.end()) return;
    reader.skip(bytes.size());
  }
  // Reached when the input ran out before an end mark. The records counted so far stay in the
  // listing, a last one that breaks off included.
  listing.ending = TableListing::Ending::CutShort;
  listing.endOffset = reader.offset();
}

std::string asUtf8(std::string_view bytes, CodePage page) {
  std::string text;
  for (char byte : bytes) {
    std::uint8_t form[MaxUtf8Length];
    // One byte may become several: 0x80 of code page 866 is U+0410 and gives D0 90. A byte without
    // a character comes out as a zero byte, since toUnicode gives 0 for it.
    const std::size_t length = encodeUtf8(toUnicode(page, static_cast<std::uint8_t>(byte)), form);
    text.append(reinterpret_cast<const char*>(form), length);
  }
  return text;
}

// A name as the console shows table text: code page 866 bytes are catalog text.
void appendName(DetailText& text, std::string_view bytes, std::optional<CodePage> utf8) {
  if (!utf8 || *utf8 == CodePage::Cp866)
    text.catalog(escapeControls(bytes));
  else
    text.native(escapeControls(asUtf8(bytes, *utf8)));
}

std::string csvField(std::string_view value) {
  // A comma, a quote or a line end inside the value, or a space at its front, calls for quotes.
  // Inner quotes are doubled, so a,"b becomes "a,""b".
  const bool quoted = value.find_first_of(",\"\r\n") != std::string_view::npos ||
                      (!value.empty() && value.front() == ' ');
  if (!quoted) return std::string(value);
  std::string field = "\"";
  for (char c : value) {
    if (c == '"') field += '"';
    field += c;
  }
  return field + "\"";
}

// These words are fixed here and not taken from the catalog, so the CSV reads the same whatever
// language the messages have. EndMark on a pattern means its header was complete.
std::string_view endingWord(const TableListing& listing) {
  switch (listing.ending) {
    case TableListing::Ending::EndMark:
      return listing.kind == TableKind::Database ? "end mark" : "header end";
    case TableListing::Ending::CutShort:
      return "cut short";
    case TableListing::Ending::HeaderCutShort:
      return "header cut short";
    case TableListing::Ending::TooManyFields:
      break;
  }
  return "too many fields";
}

}  // namespace

TableListing listTable(ByteReader& reader, TableKind kind) {
  TableListing listing;
  listing.kind = kind;
  FieldWidths widths;
  HeaderReader header(reader, widths);
  for (;;) {
    // Taken before the step moves the reader, so that a field too many is reported where it starts
    // and not where the reader stopped.
    const std::uint64_t start = reader.offset();
    const HeaderReader::Step step = header.next();
    if (step == HeaderReader::Step::TooManyFields) {
      listing.ending = TableListing::Ending::TooManyFields;
      listing.endOffset = start;
      return listing;
    }
    if (step == HeaderReader::Step::Truncated) break;
    const std::span<const std::uint8_t> name = header.name();
    // The header reader fills `widths` as it goes, so the newest entry belongs to the name just
    // read.
    listing.fields.push_back({std::string(name.begin(), name.end()), widths[widths.count() - 1]});
    // The field just read is kept in the listing although the header broke off with it.
    if (!header.ended()) break;
    if (header.last()) {
      // A pattern returns with no records and the default ending, EndMark, so whole() holds for
      // it.
      if (kind == TableKind::Database) countRecords(reader, listing);
      return listing;
    }
  }
  listing.ending = TableListing::Ending::HeaderCutShort;
  listing.endOffset = reader.offset();
  return listing;
}

DetailText listingText(const MessageCatalog& catalog, const TableListing& listing,
                       std::string_view name, std::optional<CodePage> utf8) {
  DetailText text;
  text.native(escapeControls(name));
  text.catalog(": ");
  std::string summary(
      catalog[listing.kind == TableKind::Database ? Detail::InfoDatabase : Detail::InfoPattern]);
  summary = fillPlaceholder(summary, "fields", std::to_string(listing.fields.size()));
  summary = fillPlaceholder(summary, "records", std::to_string(listing.records));
  text.catalog(summary);
  text.catalog("; ");
  switch (listing.ending) {
    case TableListing::Ending::EndMark:
      text.catalog(catalog[listing.kind == TableKind::Database ? Detail::InfoEndMark
                                                               : Detail::InfoHeaderEnd]);
      break;
    case TableListing::Ending::CutShort:
      text.catalog(catalog[Detail::DataCutShort]);
      break;
    case TableListing::Ending::HeaderCutShort:
      text.catalog(catalog[Detail::HeaderCutShort]);
      break;
    case TableListing::Ending::TooManyFields:
      text.catalog(catalog[Detail::TooManyFields]);
      break;
  }
  text.catalog("\n");
  for (std::size_t field = 0; field < listing.fields.size(); ++field) {
    const std::string number = std::to_string(field + 1);
    const std::string width = std::to_string(listing.fields[field].width);
    // Right-aligns the number in five columns: "7" gets four spaces, "249" two. The cap of 4 keeps
    // at least one space and stops the unsigned subtraction from wrapping on longer numbers.
    text.catalog(std::string(5 - std::min<std::size_t>(4, number.size()), ' ') + number);
    text.catalog(std::string(5 - std::min<std::size_t>(4, width.size()), ' ') + width + "  ");
    appendName(text, listing.fields[field].name, utf8);
    text.catalog("\n");
  }
  return text;
}

std::string listingCsvHeader() {
  return "file,kind,records,ending,field,name,width\r\n";
}

std::string listingCsv(const TableListing& listing, std::string_view name,
                       std::optional<CodePage> utf8) {
  const bool database = listing.kind == TableKind::Database;
  // The four cells that all rows of one table share, as in "a.dbf,database,12,end mark,". A
  // pattern leaves its records cell empty, which tells it from a database with 0 records.
  const std::string start = csvField(name) + (database ? ",database," : ",pattern,") +
                            (database ? std::to_string(listing.records) : std::string()) + "," +
                            std::string(endingWord(listing)) + ",";
  // `start` ends with a comma, so two more leave field, name and width empty and the row keeps the
  // header's seven cells.
  if (listing.fields.empty()) return start + ",,\r\n";
  std::string rows;
  for (std::size_t field = 0; field < listing.fields.size(); ++field) {
    const std::string& bytes = listing.fields[field].name;
    // The name is converted before it is quoted. Control bytes stay as they are here, while
    // listingText escapes them.
    rows += start + std::to_string(field + 1) + "," +
            csvField(utf8 ? asUtf8(bytes, *utf8) : bytes) + "," +
            std::to_string(listing.fields[field].width) + "\r\n";
  }
  return rows;
}

}  // namespace tc
