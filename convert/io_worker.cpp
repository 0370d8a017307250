// The worker thread's loop.
#include "convert/io_worker.h"

#include <pthread.h>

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

std::thread startWithSignalsBlocked(std::function<void()> body) {
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  std::thread thread(std::move(body));
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return thread;
}

void IoWorker::post(std::function<void()> job) {
  if (!thread_.joinable()) thread_ = startWithSignalsBlocked([this] { serve(); });
  {
    std::lock_guard lock(mutex_);
    job_ = std::move(job);
    running_ = true;
  }
  pending_ = true;
  changed_.notify_all();
}

// The owner sleeps until the job is done: watching it in a loop cost more CPU time than the
// wake-up, and gained no speed.
void IoWorker::wait() {
  if (!pending_) return;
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
      changed_.notify_all();
    } else {
      return;  // stopping, with no job left
    }
  }
}

}  // namespace tc
