// The outputs of a run, and what they may not replace.
#include "driver/run_outputs.h"

#include <algorithm>

#include "driver/input_check.h"

namespace tc {

// Remembers what a run has written and tells whether the next output would clash with that or with
// the standard streams. Existing files are compared by device and inode, so two spellings of one
// file match. The checks change nothing: a later one sees an output only if the caller reported it
// through wrote or wroteStandardOutput.
bool sameFile(const FileFacts& a, const FileFacts& b) {
  return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
}

RunOutputs::RunOutputs(Platform& platform, const std::vector<std::string>& names,
                       bool allToStandardOutput, bool textsFollow)
    : textsFollow_(textsFollow) {
  standardStreamsUsed_ = allToStandardOutput ||
                         std::find(names.begin(), names.end(), StandardStreamName) != names.end();
  if (!standardStreamsUsed_) return;
  // A pipe or a terminal on both sides is no file to lose; only a stored file is.
  FileFacts output = platform.standardOutputFacts();
  if (!output.isRegular) return;
  standardOutput_ = output;
  standardInput_ = platform.standardInputFacts();
  for (const std::string& name : names)
    if (name != StandardStreamName) namedInputs_.push_back(platform.lookUp(name));
}

OutputClash RunOutputs::checkStandardStreams() const {
  // Texts that may follow each other skip only this test; the comparisons with the inputs still
  // apply to them.
  if (standardOutputWritten_ && !textsFollow_) return OutputClash::WrittenBefore;
  if (sameFile(standardOutput_, standardInput_)) return OutputClash::ReplacesInput;
  for (const FileFacts& input : namedInputs_)
    if (sameFile(standardOutput_, input)) return OutputClash::ReplacesInput;
  return OutputClash::None;
}

void RunOutputs::wrote(const FileFacts& output, const std::string& checkedName) {
  // A new output that was only checked has no inode to remember, so its name stands in; an absent
  // output without a checked name leaves no record.
  if (output.exists)
    written_.emplace(output.device, output.inode);
  else if (!checkedName.empty())
    checkedNew_.insert(checkedName);
}

OutputClash RunOutputs::checkNamed(const FileFacts& output, const std::string& name) const {
  if (output.exists && written_.count({output.device, output.inode}) != 0)
    return OutputClash::WrittenBefore;
  if (!output.exists && checkedNew_.count(name) != 0) return OutputClash::WrittenBefore;
  if (sameFile(output, standardOutput_)) return OutputClash::StandardOutput;
  return OutputClash::None;
}

}  // namespace tc
