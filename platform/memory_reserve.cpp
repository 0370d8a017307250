// The reserve is given up by the handler that operator new calls when it finds no memory;
// the allocation is then tried once more and, failing, throws std::bad_alloc, whose object
// and handling take their memory from what the reserve left.
#include "platform/memory_reserve.h"

#include <cstdlib>
#include <new>

namespace tc {
namespace {

// Far more than an exception object, a file name and a message need.
constexpr std::size_t ReserveSize = std::size_t{64} * 1024;
void* gReserve = nullptr;

void giveUpReserve() {
  std::free(gReserve);
  gReserve = nullptr;
  std::set_new_handler(nullptr);
}

}  // namespace

bool holdMemoryReserve() {
  if (gReserve != nullptr) return true;
  gReserve = std::malloc(ReserveSize);
  if (gReserve == nullptr) return false;
  std::set_new_handler(giveUpReserve);
  return true;
}

}  // namespace tc
