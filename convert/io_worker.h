// One background thread that runs one file operation at a time, so that the output stream
// can write behind while the conversion fills the other of its two buffers.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace tc {

// Starts `body` on a thread of its own with every signal blocked: signals are the main
// thread's to handle, as it knows what to clean up.
std::thread startWithSignalsBlocked(std::function<void()> body);

class IoWorker {
 public:
  IoWorker() = default;
  ~IoWorker();
  IoWorker(const IoWorker&) = delete;
  IoWorker& operator=(const IoWorker&) = delete;

  // Starts `job` on the thread (started on first use); the previous job must be finished.
  void post(std::function<void()> job);
  // Waits until the job posted last is done; returns at once when none is pending.
  void wait();
  bool pending() const { return pending_; }

 private:
  void serve();

  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> job_;
  bool pending_ = false;  // posted and not yet waited for (touched by the owner only)
  bool running_ = false;  // the thread holds a job
  bool stopping_ = false;
};

}  // namespace tc
