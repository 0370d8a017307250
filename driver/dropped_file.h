// A file dropped on the program: Explorer starts it with the file's name alone, and so may a
// user. When the first argument is no option but names an existing file, the direction is the
// file's own: a database to text, a pattern to text, a text table to a database.
#pragma once

#include <string>
#include <vector>

#include "driver/options.h"
#include "platform/platform.h"

namespace tc {

// The direction a file asks for, from its first bytes: its signature, or a first line that is
// a header of columns each closed by "|"; none for anything else.
std::optional<ConversionMode> directionOfFile(Platform& platform, const std::string& name);

// `command` as parsed from `arguments`, or, when it is refused because its first argument
// after any flags is no option while that argument names an existing file, the conversion of
// it and every argument after it in that file's direction; a file that asks for none is
// refused with the help's pointer.
CommandLine withDirectionOfDroppedFile(CommandLine command,
                                       const std::vector<std::string>& arguments,
                                       Platform& platform);

}  // namespace tc
