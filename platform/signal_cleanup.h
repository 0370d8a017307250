// Removal of the temporary output when SIGINT, SIGTERM or SIGHUP arrives, after which the
// process dies by that signal so that its caller sees it. One temporary file at a time.
#pragma once

#include <string>

namespace tc {

void installCleanupHandlers();
// Names the temporary file to remove on a signal; an empty name forgets it.
void setCleanupPath(const std::string& path);

}  // namespace tc
