// What each shape claims of its table, checked against the facts the censuses count.
#pragma once

#include <string>
#include <vector>

#include "bench/table_census.h"
#include "bench/table_generator.h"

namespace tc::bench {

// What the shape claims and the facts do not bear out; empty when all holds.
std::vector<std::string> checkText(Shape shape, const TextFacts& facts);
std::vector<std::string> checkDatabase(Shape shape, const DatabaseFacts& facts);
// One line of the facts that tell the shapes apart.
std::string describe(const TextFacts& facts);
std::string describe(const DatabaseFacts& facts);

}  // namespace tc::bench
