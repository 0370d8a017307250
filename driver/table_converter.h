// The program: banner, option, then each named file converted in turn, with the outcome of
// each told on the console, one pause at the end on a terminal, and the exit status.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "messages/catalog.h"
#include "platform/platform.h"

namespace tc {

enum ExitStatus : int {
  ExitConverted = 0,      // every file converted, or help or version shown
  ExitInvalidOption = 1,  // an argument before the names is no option or flag, or none is given
  ExitInvalidInput = 2,   // an input missing, too small, wrongly signed or refused
  ExitFileFailure = 3,    // a file operation failed, or the output would replace the input
};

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
