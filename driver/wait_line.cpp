// Drawing of the wait line and its progress.
#include "driver/wait_line.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace tc {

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
  if (!showsProgress_) {
    console_.lineEnd();
    open_ = false;
  }
  // Shown before the conversion starts, which may take a while.
  console_.flush();
}

void WaitLine::follow(ByteReader& reader, std::function<std::uint64_t(std::uint64_t)> inputOffset) {
  inputOffset_ = std::move(inputOffset);
  if (showsProgress_) reader.setRefillObserver(&WaitLine::onRefill, this);
}

void WaitLine::onRefill(void* self, std::uint64_t offset) {
  auto& line = *static_cast<WaitLine*>(self);
  auto now = line.platform_.now();
  if (line.shownPercent_ >= 0 && now - line.lastDrawn_ < ProgressInterval) return;
  if (line.inputOffset_) offset = line.inputOffset_(offset);
  // An input that grows while it is read would go past its size at the start.
  int percent =
      static_cast<int>(std::min<std::uint64_t>(offset, line.inputSize_) * 100 / line.inputSize_);
  if (percent == line.shownPercent_) return;
  line.lastDrawn_ = now;
  line.draw(percent);
}

void WaitLine::draw(int percent) {
  shownPercent_ = percent;
  console_.catalogText("\r");
  console_.row(Row::WaitNote);
  char share[8];
  std::snprintf(share, sizeof share, " %d%%", percent);
  console_.catalogText(share);
  console_.flush();
}

void WaitLine::finish(bool converted) {
  if (!open_) return;
  open_ = false;
  if (converted && shownPercent_ != 100) draw(100);
  console_.lineEnd();
  console_.flush();
}

}  // namespace tc
