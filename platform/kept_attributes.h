// What a replaced output keeps: its owner and group where the process may set them, its
// extended attributes (the access ACL among them) and its permission bits, as if it had been
// emptied and written again in place.
#pragma once

#include <sys/stat.h>

namespace tc {

// Gives the new file open as `fd` what belongs to `old`, the regular file `name` in the
// directory open as `directory`. Returns 0, or the errno value of an attribute that could not
// be read or set, or of a failed chmod: a replacement that would lose its ACL is refused. An
// owner the process may not give is left as the new file has it; set-id bits are dropped.
int keepAttributes(int directory, const char* name, const struct stat& old, int fd);

}  // namespace tc
