// The program: banner, option, then each named file converted in turn, with the outcome of
// each told on the console, one pause at the end, and the exit status.
#pragma once

#include <string>
#include <vector>

#include "messages/catalog.h"
#include "platform/platform.h"

namespace tc {

enum ExitStatus : int {
  ExitConverted = 0,      // every file converted, or help shown
  ExitInvalidOption = 1,  // the first argument is no option
  ExitInvalidInput = 2,   // an input missing, too small, wrongly signed or refused
  ExitFileFailure = 3,    // a file operation failed, or the output would replace the input
};

inline constexpr std::chrono::milliseconds EndingPause{5000};

// `arguments` are the command line without the program's name.
int runTableConverter(const std::vector<std::string>& arguments, Platform& platform,
                      const MessageCatalog& catalog);

}  // namespace tc
