// Large, deterministic tables for the benchmarks: a database file, or the text table of the
// same records, of at least a requested size.
#pragma once

#include <cstdint>
#include <string>

namespace tc::bench {

struct GeneratedTable {
  int error = 0;  // errno value of a failed open, write or close
  std::uint64_t records = 0;
  std::uint64_t bytes = 0;  // of the written file
};

// A database file of at least `minimumBytes`.
GeneratedTable writeDatabase(const std::string& path, std::uint64_t minimumBytes,
                             std::uint64_t seed);
// The text table of the first `records` records the same seed gives writeDatabase: converted
// to a database it is that file, trailer aside.
GeneratedTable writeTextTable(const std::string& path, std::uint64_t records, std::uint64_t seed);

}  // namespace tc::bench
