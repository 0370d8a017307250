// Entry point of both programs: the command line and the real platform go to the driver. On
// Windows the arguments come as UTF-16 (wmain), so that any name is kept whole whatever the
// code page, and are handed on as UTF-8.
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "driver/output_name.h"
#include "driver/table_converter.h"
#include "platform/memory_reserve.h"
#ifdef _WIN32
#include "platform/windows_platform.h"
#else
#include "platform/posix_platform.h"
#endif

namespace {

// `command` is the whole command line, the program's name first.
int run(tc::Platform& platform, const tc::MessageCatalog& catalog,
        const std::vector<std::string>& command) {
  std::vector<std::string> arguments(command.begin() + (command.empty() ? 0 : 1), command.end());
  // The help names the program as it was called, without the directory.
  // A view of the argument itself, not of a copy that the conditional would make.
  std::string_view called =
      command.empty() ? std::string_view() : std::string_view(command.front());
  called.remove_prefix(tc::nameStart(called, platform.nameStyle()));
  return tc::runTableConverter(arguments, platform, catalog, called);
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
  const tc::MessageCatalog& catalog = tc::buildCatalog();
  // Russian messages in a log are read in the console's code page, as DOS programs wrote them.
  tc::WindowsPlatform platform(&catalog == &tc::russianCatalog()
                                   ? tc::RedirectedText::ConsoleCodePage
                                   : tc::RedirectedText::Utf8);
  // Taken before anything else allocates: without it a failed allocation could not even be
  // reported, and the run would abort.
  if (!tc::holdMemoryReserve()) return tc::noMemoryToRun(platform, catalog);
  try {
    return run(platform, catalog, tc::utf8Arguments(argc, argv));
  } catch (const std::bad_alloc&) {
    return tc::noMemoryToRun(platform, catalog);
  }
}
#else
int main(int argc, char** argv) {
  tc::PosixPlatform platform;
  const tc::MessageCatalog& catalog = tc::buildCatalog();
  if (!tc::holdMemoryReserve()) return tc::noMemoryToRun(platform, catalog);
  try {
    return run(platform, catalog, std::vector<std::string>(argv, argv + argc));
  } catch (const std::bad_alloc&) {
    return tc::noMemoryToRun(platform, catalog);
  }
}
#endif
