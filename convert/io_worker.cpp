// The worker thread's loop.
#include "convert/io_worker.h"

#include <pthread.h>

#include <chrono>
#include <csignal>
#include <utility>

namespace tc {

IoWorker::~IoWorker() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void IoWorker::post(std::function<void()> job) {
  if (!thread_.joinable()) {
    // Signals are the main thread's to handle, as it knows what to clean up: the thread
    // starts with all of them blocked.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    thread_ = std::thread(&IoWorker::serve, this);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }
  {
    std::lock_guard lock(mutex_);
    job_ = std::move(job);
    running_ = true;
    done_.store(false, std::memory_order_relaxed);
  }
  pending_ = true;
  changed_.notify_all();
}

namespace {

// A buffer takes a few hundred microseconds, and waking a sleeping thread can take a good
// part of that on a busy or virtual machine, so a wait first watches the job finish.
constexpr auto SpinLimit = std::chrono::microseconds(100);

void relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

}  // namespace

void IoWorker::wait() {
  if (!pending_) return;
  const auto giveUp = std::chrono::steady_clock::now() + SpinLimit;
  while (!done_.load(std::memory_order_acquire)) {
    for (int i = 0; i < 64; ++i) relax();
    if (std::chrono::steady_clock::now() > giveUp) break;
  }
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !running_; });
  pending_ = false;
}

void IoWorker::serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return running_ || stopping_; });
    if (running_) {
      std::function<void()> job = std::move(job_);
      lock.unlock();
      job();
      lock.lock();
      running_ = false;
      done_.store(true, std::memory_order_release);
      changed_.notify_all();
    } else {
      return;  // stopping, with no job left
    }
  }
}

}  // namespace tc
