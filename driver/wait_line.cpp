// Drawing of the wait line and its progress.
#include "driver/wait_line.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace tc {

// An input size of 0 is below the threshold, so progress is never drawn for it and onRefill never
// divides by zero.
WaitLine::WaitLine(Platform& platform, ConsoleRows& console, std::uint64_t inputSize, bool quiet)
    : platform_(platform),
      console_(console),
      inputSize_(inputSize),
      showsProgress_(!quiet && platform.consoleIsTerminal() && inputSize > ProgressThreshold) {
  if (quiet) {
    open_ = false;
    return;
  }
  console_.row(Row::WaitNote);
  // Without progress the line is completed at once, and finish() then has nothing left to do.
  if (!showsProgress_) {
    console_.lineEnd();
    open_ = false;
  }
  // Shown before the conversion starts, which may take a while.
  console_.flush();
}

void WaitLine::follow(ByteReader& reader, std::function<std::uint64_t(std::uint64_t)> inputOffset,
                      int passes) {
  inputOffset_ = std::move(inputOffset);
  passes_ = passes;
  pass_ = 0;
  if (showsProgress_) reader.setRefillObserver(&WaitLine::onRefill, this);
}

void WaitLine::followNextPass(ByteReader& reader) {
  // Stops at the last pass, so an extra call cannot push the share beyond 100%.
  pass_ = std::min(pass_ + 1, passes_ - 1);
  if (showsProgress_) reader.setRefillObserver(&WaitLine::onRefill, this);
}

void WaitLine::onRefill(void* self, std::uint64_t offset) {
  auto& line = *static_cast<WaitLine*>(self);
  auto now = line.platform_.now();
  // The first report has no share on screen yet (-1) and is drawn without waiting for the
  // interval.
  if (line.shownPercent_ >= 0 && now - line.lastDrawn_ < ProgressInterval) return;
  if (line.inputOffset_) offset = line.inputOffset_(offset);
  // An input that grows while it is read would go past its size at the start.
  const std::uint64_t passed = std::min<std::uint64_t>(offset, line.inputSize_);
  const auto passes = static_cast<std::uint64_t>(line.passes_);
  const auto pass = static_cast<std::uint64_t>(line.pass_);
  // With two passes, half of the second gives (1 * 100 + 50) / 2 = 75.
  int percent = static_cast<int>((pass * 100 + passed * 100 / line.inputSize_) / passes);
  if (percent == line.shownPercent_) return;
  line.lastDrawn_ = now;
  line.draw(percent);
}

void WaitLine::draw(int percent) {
  shownPercent_ = percent;
  // The carriage return goes back to the start of the line, so the note and its new share
  // overwrite the old ones.
  console_.catalogText("\r");
  console_.row(Row::WaitNote);
  char share[8];
  std::snprintf(share, sizeof share, " %d%%", percent);
  console_.catalogText(share);
  console_.flush();
}

void WaitLine::finish(bool converted) {
  // The destructor calls this too, so a line already finished must not be ended twice.
  if (!open_) return;
  open_ = false;
  if (converted && shownPercent_ != 100) draw(100);
  console_.lineEnd();
  console_.flush();
}

}  // namespace tc
