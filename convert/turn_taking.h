// Two threads that take turns running one piece of work, the conversion, on a stack of its
// own. The work moves to the other thread where it chooses (where its input runs out) and
// leaves a job behind on the thread it leaves (writing the output made there). The jobs run
// in the order they were left, each on the thread whose cache holds its bytes, while the work
// goes on beside them: no buffer's bytes move from one processor's cache to another's.
//
// Code in the work must not keep anything of its thread across a pass: errno's address and
// pthread_self() are declared const, and a compiler may keep them from before a pass to
// after it, when the work runs on the other thread.
#pragma once

#include <ucontext.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

namespace tc {

class TurnTaking {
 public:
  TurnTaking();
  ~TurnTaking();
  TurnTaking(const TurnTaking&) = delete;
  TurnTaking& operator=(const TurnTaking&) = delete;

  // False where the work cannot change threads (under ThreadSanitizer, which would need to
  // be told of every switch); the caller then works another way.
  static bool available();

  // Runs `work` to its end, here and on a second thread in turn; returns once every job left
  // behind has run.
  void run(std::function<void()> work);
  // From the work: leaves `job` to this thread and goes on on the other one.
  void pass(std::function<void()> job);
  // From the work: waits until every job left so far has run.
  void settle();
  // The thread the work runs on now: 0, the one that called run(), or 1.
  int host() const { return host_; }

 private:
  void serve(int me);
  void enterWork(int me);
  void leaveWork(bool last);
  static void start();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> work_;
  std::function<void()> left_;  // the job the work left on the thread it just left
  int turn_ = 0;                // the thread that is to run the work next
  int host_ = 0;                // the thread running it now (touched by the work only)
  bool workReturned_ = false;   // set by the work as it returns, read by its thread then
  bool ended_ = false;          // the work has returned
  bool finished_ = false;       // ... and every job has run
  std::uint64_t jobsLeft_ = 0;
  std::uint64_t jobsDone_ = 0;

  ucontext_t workContext_{};
  ucontext_t hostContexts_[2]{};
  void* stack_ = nullptr;
  // What the address sanitizer needs to follow the switches between stacks.
  void* workFakeStack_ = nullptr;
  const void* hostStacks_[2] = {nullptr, nullptr};
  std::size_t hostStackSizes_[2] = {0, 0};
};

}  // namespace tc
