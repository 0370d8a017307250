// A little memory held back from the start of the run, given up when an allocation fails, so
// that the exception that reports the failure and the message that tells it can still be
// made, however tight the limit of the process's memory.
#pragma once

namespace tc {

// Takes the reserve (again, after it was given up); false when even that much memory cannot
// be had, and nothing can be reported but through text that needs none.
bool holdMemoryReserve();

}  // namespace tc
