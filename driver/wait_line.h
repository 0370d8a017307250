// The line of the wait note. For a large input on a terminal it carries the share of the
// input read so far, redrawn in place at most ten times a second; otherwise it is the row
// alone. Either way the line is complete before anything else is written. A quiet run shows
// no wait line at all.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "convert/byte_stream.h"
#include "driver/console_rows.h"

namespace tc {

// Inputs above this size show their progress on a terminal.
inline constexpr std::uint64_t ProgressThreshold = 64ull * 1024 * 1024;
inline constexpr std::chrono::milliseconds ProgressInterval{100};

class WaitLine {
 public:
  // Writes the wait note unless `quiet`; `inputSize` 0 means unknown.
  WaitLine(Platform& platform, ConsoleRows& console, std::uint64_t inputSize, bool quiet);
  ~WaitLine() { finish(false); }
  WaitLine(const WaitLine&) = delete;
  WaitLine& operator=(const WaitLine&) = delete;

  // Lets `reader` report its progress to this line; `inputOffset`, when given, says how far
  // into the input the reader's offset lies (the reader may see decoded bytes). The input is
  // read `passes` times in all, each pass a share of the line.
  void follow(ByteReader& reader, std::function<std::uint64_t(std::uint64_t)> inputOffset = {},
              int passes = 1);
  // The next pass, through `reader`, after the one followed so far.
  void followNextPass(ByteReader& reader);
  // Completes the line; a finished conversion shows 100% when progress was shown.
  void finish(bool converted);

 private:
  static void onRefill(void* self, std::uint64_t offset);
  void draw(int percent);

  Platform& platform_;
  ConsoleRows& console_;
  std::uint64_t inputSize_;
  bool showsProgress_;
  std::function<std::uint64_t(std::uint64_t)> inputOffset_;
  bool open_ = true;
  int shownPercent_ = -1;
  int passes_ = 1;
  int pass_ = 0;  // from 0
  std::chrono::steady_clock::time_point lastDrawn_{};
};

}  // namespace tc
