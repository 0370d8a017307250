// When a fast path is tried. A fast path that declines costs a look at the record or line it
// gave back; on a table where it declines every one, such looks are spared by leaving the
// next records or lines to the byte steps, as many as the last time and twice as many, up to
// a limit, until one is taken again.
#pragma once

#include <algorithm>
#include <cstdint>

namespace tc {

class FastPathBackoff {
 public:
  static constexpr std::uint32_t MostLeft = 64;

  // At a record or line the fast path may take: true when it is to be tried.
  bool tryNow() {
    if (left_ == 0) return true;
    --left_;
    return false;
  }
  void taken() { backoff_ = 0; }
  void declined() {
    backoff_ = std::min(std::max(backoff_ * 2, std::uint32_t{1}), MostLeft);
    left_ = backoff_;
  }

 private:
  std::uint32_t left_ = 0;  // records or lines left to the steps before the next try
  std::uint32_t backoff_ = 0;
};

}  // namespace tc
