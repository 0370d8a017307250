// Entry point of both programs: the command line and the real platform go to the driver.
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "driver/table_converter.h"
#include "platform/memory_reserve.h"
#include "platform/posix_platform.h"

int main(int argc, char** argv) {
  tc::PosixPlatform platform;
  const tc::MessageCatalog& catalog = tc::buildCatalog();
  // Taken before anything else allocates: without it a failed allocation could not even be
  // reported, and the run would abort.
  if (!tc::holdMemoryReserve()) return tc::noMemoryToRun(platform, catalog);
  try {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    // The help names the program as it was called, without the directory.
    std::string_view called = argc > 0 ? argv[0] : "";
    called.remove_prefix(called.rfind('/') == std::string_view::npos ? 0 : called.rfind('/') + 1);
    return tc::runTableConverter(arguments, platform, catalog, called);
  } catch (const std::bad_alloc&) {
    return tc::noMemoryToRun(platform, catalog);
  }
}
