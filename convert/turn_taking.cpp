// The turns: each thread waits for its turn, runs the work until it moves on, then runs the
// job the work left it, once every job left before it has run.
#include "convert/turn_taking.h"

#include <pthread.h>
#include <sys/mman.h>

#include <csignal>
#include <new>
#include <thread>
#include <utility>

#include "convert/io_worker.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TC_ADDRESS_SANITIZER 1
#endif
#if __has_feature(thread_sanitizer)
#define TC_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TC_ADDRESS_SANITIZER 1
#endif
#if defined(__SANITIZE_THREAD__)
#define TC_THREAD_SANITIZER 1
#endif

#if defined(TC_ADDRESS_SANITIZER)
#include <sanitizer/common_interface_defs.h>
#endif

namespace tc {
namespace {

// The sanitizer's bookkeeping of which stack is in use; nothing without it.
void startSwitch(void** fakeStack, const void* bottom, std::size_t size) {
#if defined(TC_ADDRESS_SANITIZER)
  __sanitizer_start_switch_fiber(fakeStack, bottom, size);
#else
  (void)fakeStack, (void)bottom, (void)size;
#endif
}

void finishSwitch(void* fakeStack, const void** bottomLeft, std::size_t* sizeLeft) {
#if defined(TC_ADDRESS_SANITIZER)
  __sanitizer_finish_switch_fiber(fakeStack, bottomLeft, sizeLeft);
#else
  (void)fakeStack, (void)bottomLeft, (void)sizeLeft;
#endif
}

// Saves the running context in `from` and resumes `to`; returns when `from` is resumed.
// (The address sanitizer warns of swapcontext whatever it is told; it is told of these.)
void switchContext(ucontext_t* from, const ucontext_t* to) {
  volatile bool resumed = false;
  getcontext(from);
  if (!resumed) {
    resumed = true;
    setcontext(to);
  }
}

// The work's stack: the conversion needs little, the sanitizers more.
constexpr std::size_t WorkStackSize = std::size_t{1} << 20;
constexpr std::size_t PageSize = 4096;

// The object whose work starts next; read once, on the thread that starts it.
thread_local TurnTaking* starting = nullptr;

}  // namespace

TurnTaking::TurnTaking() {
  // A page without access below the stack turns an overflow into a fault.
  void* mapped = mmap(nullptr, WorkStackSize + PageSize, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  mprotect(mapped, PageSize, PROT_NONE);
  stack_ = static_cast<char*>(mapped) + PageSize;
}

TurnTaking::~TurnTaking() {
  munmap(static_cast<char*>(stack_) - PageSize, WorkStackSize + PageSize);
}

bool TurnTaking::available() {
#if defined(TC_THREAD_SANITIZER)
  return false;
#else
  return true;
#endif
}

void TurnTaking::run(std::function<void()> work) {
  work_ = std::move(work);
  turn_ = 0;
  workReturned_ = ended_ = finished_ = false;
  jobsLeft_ = jobsDone_ = 0;
  getcontext(&workContext_);
  workContext_.uc_stack.ss_sp = stack_;
  workContext_.uc_stack.ss_size = WorkStackSize;
  workContext_.uc_link = nullptr;
  starting = this;
  makecontext(&workContext_, &TurnTaking::start, 0);

  std::thread second = startWithSignalsBlocked([this] { serve(1); });
  serve(0);
  second.join();
  work_ = nullptr;
}

void TurnTaking::serve(int me) {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return turn_ == me || finished_; });
    if (finished_) return;
    turn_ = -1;
    lock.unlock();
    enterWork(me);
    lock.lock();
    // The work has left this thread, for the other one or at its end.
    if (workReturned_) ended_ = true;
    std::function<void()> job = std::move(left_);
    left_ = nullptr;
    const std::uint64_t ticket = jobsLeft_;
    if (job) ++jobsLeft_;
    if (!ended_) turn_ = 1 - me;
    changed_.notify_all();
    if (job) {
      changed_.wait(lock, [&] { return jobsDone_ == ticket; });
      lock.unlock();
      job();
      lock.lock();
      ++jobsDone_;
    }
    if (ended_ && jobsDone_ == jobsLeft_) finished_ = true;
    changed_.notify_all();
  }
}

void TurnTaking::pass(std::function<void()> job) {
  left_ = std::move(job);
  leaveWork(false);
}

void TurnTaking::settle() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return jobsDone_ == jobsLeft_; });
}

void TurnTaking::enterWork(int me) {
  host_ = me;
  // The work runs with the signal mask of the thread it runs on.
  pthread_sigmask(SIG_SETMASK, nullptr, &workContext_.uc_sigmask);
  void* fakeStack = nullptr;
  startSwitch(&fakeStack, stack_, WorkStackSize);
  switchContext(&hostContexts_[me], &workContext_);
  finishSwitch(fakeStack, nullptr, nullptr);
}

void TurnTaking::leaveWork(bool last) {
  const int from = host_;
  startSwitch(last ? nullptr : &workFakeStack_, hostStacks_[from], hostStackSizes_[from]);
  switchContext(&workContext_, &hostContexts_[from]);
  finishSwitch(workFakeStack_, &hostStacks_[host_], &hostStackSizes_[host_]);
}

void TurnTaking::start() {
  TurnTaking* self = starting;
  finishSwitch(nullptr, &self->hostStacks_[self->host_], &self->hostStackSizes_[self->host_]);
  self->work_();
  self->workReturned_ = true;
  self->leaveWork(true);
}

}  // namespace tc
