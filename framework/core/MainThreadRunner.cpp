#include "framework/core/MainThreadRunner.h"

MainThreadRunner::MainThreadRunner() : queue(std::make_shared<LambdaQueue>()) {}

MainThreadRunner::~MainThreadRunner() { clearMainThreadQueue(); }

void MainThreadRunner::runOnMainThread(std::function<void()> task) {
  queue->enqueue(std::move(task));
}

void MainThreadRunner::runOnMainThread(bool runNowIfOnMainThread, std::function<void()> task) {
  if (runNowIfOnMainThread && isMainThread()) {
    task();
    return;
  }
  queue->enqueue(std::move(task));
}

void MainThreadRunner::pollMainThreadQueue() {
  // A task draining the queue from inside the drain: the lock is this
  // thread's own, so taking it again would never return.
  if (drainingThread.load(std::memory_order_relaxed) == std::this_thread::get_id()) return;
  if (!mainThreadIdRecorded.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!mainThreadIdRecorded.load(std::memory_order_relaxed)) {
      // The id is published before the flag, so a reader that sees the flag
      // sees the id.
      mainThreadId.store(std::this_thread::get_id(), std::memory_order_relaxed);
      mainThreadIdRecorded.store(true, std::memory_order_release);
    }
  }
  pollCount.fetch_add(1);
  pollInternal();
}

bool MainThreadRunner::isMainThread() const {
  return mainThreadIdRecorded.load(std::memory_order_acquire) &&
         mainThreadId.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

void MainThreadRunner::clearMainThreadQueue() {
  std::function<void()> task;
  while (queue->try_dequeue(task)) {
  }
  // The rest of a batch belongs to the drain; from inside it (a task), it is
  // this thread's to drop, else the lock waits for the drain to end.
  if (drainingThread.load(std::memory_order_relaxed) == std::this_thread::get_id()) {
    for (std::size_t i = next; i < batch.size(); ++i) batch[i] = nullptr;
    next = batch.size();
    return;
  }
  std::lock_guard<std::mutex> lock(mutex);
  batch.clear();
  next = 0;
}

void MainThreadRunner::pollInternal() {
  std::lock_guard<std::mutex> lock(mutex);
  // Marks this thread as draining until the drain ends, however it ends.
  struct DrainMark {
    std::atomic<std::thread::id>& owner;
    explicit DrainMark(std::atomic<std::thread::id>& o) : owner(o) {
      owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }
    ~DrainMark() { owner.store(std::thread::id(), std::memory_order_relaxed); }
  } mark(drainingThread);

  // Tasks left by a drain that a throwing task ended come first, then what
  // is queued now. Later posts stay queued for the next drain, and so do
  // posts racing this count: a busy poster cannot hold the drain up.
  batch.erase(batch.begin(), batch.begin() + static_cast<std::ptrdiff_t>(next));
  next = 0;
  std::function<void()> task;
  for (std::size_t n = queue->size_approx(); n > 0 && queue->try_dequeue(task); --n)
    batch.push_back(std::move(task));
  while (next < batch.size()) {
    auto run = std::move(batch[next]);
    batch[next] = nullptr;
    ++next;
    ++tasksRun_;
    run();
  }
  batch.clear();
  next = 0;
}
