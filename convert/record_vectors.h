// The record fast paths' loops, one set per vector width, as the layouts call them.
#pragma once

#include "convert/record_copy.h"

namespace tc {

struct RecordKernels {
  CopiedRun (*databaseToText)(const DatabaseRecordLayout::Plan& plan, const std::uint8_t* records,
                              std::size_t available, std::uint8_t* text, std::size_t room);
  CopiedRun (*textToDatabase)(const TextLineLayout::Plan& plan, const std::uint8_t* lines,
                              std::size_t available, std::uint8_t* records, std::size_t room);
};

#if defined(TC_AVX2_KERNELS)
namespace bytes32 {
// Built for processors with AVX2: only called where the processor has it.
extern const RecordKernels kernels;
}  // namespace bytes32
#endif

}  // namespace tc
