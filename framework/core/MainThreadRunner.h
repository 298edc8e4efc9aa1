#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <concurrentqueue/concurrentqueue.h>

// Hands tasks from any thread to the main thread. Posting is lock-free and
// never blocks (audio and host threads may post); the frame step drains the
// queue once per frame on the main thread, which is the thread that drained
// it first.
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
  // then runs every queued task, including those posted during the drain.
  void pollMainThreadQueue();
  // True only on the recorded main thread; false everywhere before the first
  // drain. Safe on any thread.
  bool isMainThread() const;
  // Drops every pending task without running it.
  void clearMainThreadQueue();

 private:
  void pollInternal();

  std::atomic<std::thread::id> mainThreadId{};
  std::shared_ptr<LambdaQueue> queue;
  std::atomic<bool> mainThreadIdRecorded{false};
  std::atomic<int> pollCount{0};
  std::mutex mutex;
};
