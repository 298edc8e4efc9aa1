#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <concurrentqueue/concurrentqueue.h>

// Hands tasks from any thread to the main thread. Posting is lock-free and
// never blocks (audio and host threads may post); the frame step drains the
// queue once per frame on the main thread, which is the thread that drained
// it first. A drain runs the tasks queued when it began: a task posted while
// it runs (a task that posts itself, say) waits for the next frame, so every
// drain ends.
class MainThreadRunner {
 public:
  class LambdaQueue : public moodycamel::ConcurrentQueue<std::function<void()>> {};

  MainThreadRunner();
  // Pending tasks are dropped, never run.
  virtual ~MainThreadRunner();
  MainThreadRunner(const MainThreadRunner&) = delete;
  MainThreadRunner& operator=(const MainThreadRunner&) = delete;

  // Any thread. The task runs during a later drain. Dropped silently when the
  // queue cannot make room for this thread.
  void runOnMainThread(std::function<void()> task);
  // With the flag set and called on the main thread, runs the task at once,
  // inside this call; otherwise queues it.
  void runOnMainThread(bool runNowIfOnMainThread, std::function<void()> task);
  // Main thread, once per frame: records the main thread on the first call,
  // then runs the tasks queued so far, in each thread's posting order. Called
  // from inside a task it returns at once: the drain under way goes on, and
  // tasks posted meanwhile run on the next frame.
  void pollMainThreadQueue();
  // True only on the recorded main thread; false everywhere before the first
  // drain. Safe on any thread.
  bool isMainThread() const;
  // Drops every pending task without running it (also, when called from a
  // task, the rest of the drain under way).
  void clearMainThreadQueue();
  // Tasks run so far by the drains (main thread): a view draws again when it
  // moved.
  std::uint64_t tasksRun() const { return tasksRun_; }

 private:
  void pollInternal();

  std::atomic<std::thread::id> mainThreadId{};
  std::shared_ptr<LambdaQueue> queue;
  std::atomic<bool> mainThreadIdRecorded{false};
  std::atomic<int> pollCount{0};
  std::mutex mutex;
  // The tasks of the drain under way, taken from the queue when it began;
  // `next` is the first not yet run. Touched only by the thread that holds
  // `mutex` (its capacity stays, so a steady frame loop allocates nothing).
  std::vector<std::function<void()>> batch;
  std::size_t next = 0;
  std::uint64_t tasksRun_ = 0;
  // The thread running a drain, so a task's own drain call can return.
  std::atomic<std::thread::id> drainingThread{};
};
