// Entry point of both programs: the command line and the real platform go to the driver.
#include <string>
#include <vector>

#include "driver/table_converter.h"
#include "platform/posix_platform.h"

int main(int argc, char** argv) {
  tc::PosixPlatform platform;
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return tc::runTableConverter(arguments, platform, tc::buildCatalog());
}
