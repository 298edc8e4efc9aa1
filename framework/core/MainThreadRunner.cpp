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
}

void MainThreadRunner::pollInternal() {
  std::lock_guard<std::mutex> lock(mutex);
  std::function<void()> task;
  while (queue->try_dequeue(task)) {
    auto run = std::move(task);
    task = nullptr;
    run();
  }
}
