// A plain statement of the text-to-binary conversion, a byte at a time, laid out as its steps
// are told: the header's cells, then each record line cut into its columns, then the end of
// the data mended in place. The conversion in convert/ must give what this gives, on every
// path it takes; this one has no fast path, no buffer and no vector.
#pragma once

#include <optional>
#include <string>

#include "convert/content_error.h"
#include "formats/table_format.h"

namespace tc::testing {

struct ReferenceTable {
  std::string bytes;                      // the table, when nothing was refused
  std::optional<ContentProblem> refused;  // what was refused, if anything
};

ReferenceTable referenceTextToBinary(const std::string& text, TableKind kind);

}  // namespace tc::testing
