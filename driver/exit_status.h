// The statuses a run ends with; the worst of its files' is the run's.
#pragma once

namespace tc {

enum ExitStatus : int {
  ExitConverted = 0,      // every file converted, or help or version shown
  ExitInvalidOption = 1,  // an argument before the names is no option or flag, or none is given
  ExitInvalidInput = 2,   // an input missing, too small, wrongly signed or refused
  ExitFileFailure = 3,    // a file operation failed, or the output would replace the input
  // The reader of standard output closed it (EPIPE): the run ends there without a word, as
  // cat and grep end, whom SIGPIPE ends; a shell gives them this status, 128 + 13.
  ExitOutputClosed = 141,
};

}  // namespace tc
