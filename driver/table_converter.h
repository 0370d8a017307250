// The program: banner, option, then each named file converted in turn, with the outcome of
// each told on the console, one pause at the end on a terminal, and the exit status.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "driver/exit_status.h"
#include "messages/catalog.h"
#include "platform/platform.h"

namespace tc {

inline constexpr std::chrono::milliseconds EndingPause{5000};

// The version of the build, as "1.0.0".
std::string_view programVersion();

// `arguments` are the command line without the program's name; `programName` is the name
// it was called by, for the help (the catalog's name when empty).
int runTableConverter(const std::vector<std::string>& arguments, Platform& platform,
                      const MessageCatalog& catalog, std::string_view programName = {});

// Tells that the run found no memory even to start, with text that needs none; the status.
int noMemoryToRun(Platform& platform, const MessageCatalog& catalog);

}  // namespace tc
