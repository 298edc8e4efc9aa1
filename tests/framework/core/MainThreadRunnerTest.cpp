#include "framework/core/MainThreadRunner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

TEST(MainThreadRunner, TaskFromAnotherThreadRunsInTheNextDrainOnTheMainThread) {
  MainThreadRunner runner;
  runner.pollMainThreadQueue();  // this thread becomes the main thread
  std::thread::id ranOn;
  int runs = 0;
  std::thread poster([&] {
    runner.runOnMainThread([&] {
      ranOn = std::this_thread::get_id();
      ++runs;
    });
  });
  poster.join();
  EXPECT_EQ(runs, 0);  // posting never runs anything
  runner.pollMainThreadQueue();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  runner.pollMainThreadQueue();
  EXPECT_EQ(runs, 1);
}

TEST(MainThreadRunner, RunNowOnlyOnTheRecordedMainThread) {
  MainThreadRunner runner;
  int runs = 0;
  // Before the first drain no thread is the main thread: queued.
  EXPECT_FALSE(runner.isMainThread());
  runner.runOnMainThread(true, [&] { ++runs; });
  EXPECT_EQ(runs, 0);
  runner.pollMainThreadQueue();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(runner.isMainThread());

  runner.runOnMainThread(true, [&] { ++runs; });
  EXPECT_EQ(runs, 2);  // ran inside the call
  runner.runOnMainThread(false, [&] { ++runs; });
  EXPECT_EQ(runs, 2);

  bool otherIsMain = true;
  std::thread other([&] {
    otherIsMain = runner.isMainThread();
    runner.runOnMainThread(true, [&] { ++runs; });
  });
  other.join();
  EXPECT_FALSE(otherIsMain);
  EXPECT_EQ(runs, 2);
  runner.pollMainThreadQueue();
  EXPECT_EQ(runs, 4);
}

TEST(MainThreadRunner, TasksPostedDuringADrainRunInTheNextOne) {
  MainThreadRunner runner;
  std::vector<int> order;
  runner.runOnMainThread([&] {
    order.push_back(1);
    runner.runOnMainThread([&] {
      order.push_back(3);
      runner.runOnMainThread([&] { order.push_back(4); });
    });
  });
  runner.runOnMainThread([&] { order.push_back(2); });
  runner.pollMainThreadQueue();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  runner.pollMainThreadQueue();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  runner.pollMainThreadQueue();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

TEST(MainThreadRunner, ATaskThatPostsItselfRunsOncePerFrame) {
  MainThreadRunner runner;
  int runs = 0;
  // Reposts itself 1000 times; a drain that took its own posts would run it
  // 1001 times in one frame (and forever without the limit).
  std::function<void()> again = [&] {
    if (++runs < 1001) runner.runOnMainThread(again);
  };
  runner.runOnMainThread(again);
  for (int frame = 1; frame <= 3; ++frame) {
    runner.pollMainThreadQueue();
    EXPECT_EQ(runs, frame);
  }
}

TEST(MainThreadRunner, ATaskThatDrainsTheQueueDoesNotDeadlock) {
  // On a thread of its own, so a deadlock fails the test instead of hanging
  // it; the runner is left behind (leaked) when that happens.
  auto* runner = new MainThreadRunner;
  std::vector<int> order;
  std::promise<void> finished;
  std::future<void> done = finished.get_future();
  std::thread frames([&] {
    runner->runOnMainThread([&] {
      order.push_back(1);
      runner->runOnMainThread([&] { order.push_back(3); });
      runner->pollMainThreadQueue();  // returns at once: the drain goes on
      runner->clearMainThreadQueue();  // drops task 3 and the rest of this drain
      order.push_back(2);
    });
    runner->runOnMainThread([&] { order.push_back(4); });
    runner->pollMainThreadQueue();
    runner->runOnMainThread([&] { order.push_back(5); });
    runner->pollMainThreadQueue();
    finished.set_value();
  });
  if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    frames.detach();
    FAIL() << "a drain called from a task never returned";
  }
  frames.join();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 5}));
  delete runner;
}

TEST(MainThreadRunner, EachThreadsTasksRunInPostingOrder) {
  MainThreadRunner runner;
  runner.pollMainThreadQueue();
  constexpr int threads = 4;
  constexpr int perThread = 2000;
  std::vector<std::vector<int>> seen(threads);
  std::vector<std::thread> posters;
  std::atomic<bool> go{false};
  for (int t = 0; t < threads; ++t)
    posters.emplace_back([&, t] {
      while (!go.load()) {
      }
      for (int i = 0; i < perThread; ++i) runner.runOnMainThread([&, t, i] { seen[t].push_back(i); });
    });
  go = true;
  // Drain while the posters are still at work, then once more after them.
  while (true) {
    runner.pollMainThreadQueue();
    size_t total = 0;
    for (auto& s : seen) total += s.size();
    if (total == threads * perThread) break;
  }
  for (auto& p : posters) p.join();
  runner.pollMainThreadQueue();
  for (int t = 0; t < threads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<size_t>(perThread));
    for (int i = 0; i < perThread; ++i) ASSERT_EQ(seen[t][i], i) << "thread " << t;
  }
}

TEST(MainThreadRunner, PendingTasksNeverRunAfterClearingOrDestruction) {
  auto runs = std::make_shared<int>(0);
  {
    MainThreadRunner runner;
    runner.runOnMainThread([runs] { ++*runs; });
    runner.clearMainThreadQueue();
    runner.pollMainThreadQueue();
    EXPECT_EQ(*runs, 0);
    runner.runOnMainThread([runs] { ++*runs; });
    runner.runOnMainThread([runs] { ++*runs; });
  }
  EXPECT_EQ(*runs, 0);
  EXPECT_EQ(runs.use_count(), 1);  // the dropped tasks were released
}

TEST(MainThreadRunner, AThrowingTaskLeavesTheQueueUsable) {
  MainThreadRunner runner;
  int runs = 0;
  runner.runOnMainThread([] { throw std::runtime_error("task failed"); });
  EXPECT_THROW(runner.pollMainThreadQueue(), std::runtime_error);
  runner.runOnMainThread([&] { ++runs; });
  runner.pollMainThreadQueue();  // would deadlock if the drain kept its lock
  EXPECT_EQ(runs, 1);
}

TEST(MainThreadRunner, MainThreadIsReadableFromEveryThread) {
  MainThreadRunner runner;
  std::atomic<bool> stop{false};
  std::atomic<int> wronglyMain{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t)
    readers.emplace_back([&] {
      while (!stop.load())
        if (runner.isMainThread()) ++wronglyMain;
    });
  runner.pollMainThreadQueue();
  EXPECT_TRUE(runner.isMainThread());
  stop = true;
  for (auto& r : readers) r.join();
  EXPECT_EQ(wronglyMain.load(), 0);
}
