#include "platform/audio/DuplexBridge.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/audio/DenormalGuard.h"
#include "support/AllocationCounter.h"

namespace {

// A capture block of mono samples counting on from `first`.
std::vector<float> ramp(float first, int frames) {
  std::vector<float> v(frames);
  for (int i = 0; i < frames; ++i) v[i] = first + float(i);
  return v;
}

}  // namespace

TEST(DuplexBridge, OneCycleSeesTheCapturedBlockThenFillsTheOutput) {
  std::vector<float> seen;
  DuplexBridge bridge(1, 2, 256, [&seen](const float* in, float* out, int frames) {
    seen.assign(in, in + frames);
    for (int i = 0; i < frames; ++i) out[2 * i] = out[2 * i + 1] = in[i] * 2;
  });
  const std::vector<float> captured = ramp(1, 256);
  bridge.capture(captured.data(), 256);
  std::vector<float> out(512);
  bridge.playback(out.data(), 256);
  EXPECT_EQ(seen, captured);
  EXPECT_EQ(out[0], 2);
  EXPECT_EQ(out[511], 512);

  // Capture behind: the missing input is silence.
  bridge.capture(captured.data(), 100);
  bridge.playback(out.data(), 256);
  EXPECT_EQ(seen[99], 100);
  EXPECT_EQ(seen[100], 0);
  EXPECT_EQ(seen[255], 0);
}

TEST(DuplexBridge, CaptureRunningAheadIsCutToTheNewestBlocks) {
  std::vector<float> seen;
  DuplexBridge bridge(1, 2, 256, [&seen](const float* in, float*, int frames) { seen.assign(in, in + frames); });
  for (int b = 0; b < 6; ++b) {
    const std::vector<float> block = ramp(1 + 256.0f * b, 256);
    bridge.capture(block.data(), 256);
  }
  std::vector<float> out(512);
  bridge.playback(out.data(), 256);
  EXPECT_EQ(seen.front(), 1 + 256.0f * 3);  // blocks 3, 4 and 5 were kept
}

TEST(DuplexBridge, LongerPlaybackBlocksRunSeveralCycles) {
  std::vector<int> cycles;
  DuplexBridge bridge(0, 2, 256, [&cycles](const float*, float* out, int frames) {
    cycles.push_back(frames);
    for (int i = 0; i < 2 * frames; ++i) out[i] = 1;
  });
  std::vector<float> out(2 * 600, 0.0f);
  bridge.playback(out.data(), 600);
  EXPECT_EQ(cycles, (std::vector<int>{256, 256, 88}));
  EXPECT_EQ(out.back(), 1);
}

// A real capture thread and playback thread: every cycle's input is a stretch
// of the captured ramp, in order and with nothing lost, with silence only
// where capture fell behind. The capture thread stays at most two blocks
// ahead of what the cycles have seen (less than the bridge keeps), so however
// the threads are scheduled nothing is dropped and the ramp stays small
// enough for every value to be an exact float.
TEST(DuplexBridge, CaptureAndPlaybackThreadsMeetInOrderWithoutAllocating) {
  constexpr int kFrames = 256;
  constexpr int kAhead = 2 * kFrames;   // most samples captured and not yet seen
  constexpr int kWanted = 50;           // cycles that must carry input
  constexpr int kMaxCycles = 1000000;   // bound on a starved machine
  std::atomic<int> withInput{0};
  std::atomic<int> seen{0};
  std::atomic<bool> ordered{true};
  std::atomic<bool> flushed{true};
  float last = 0;
  DuplexBridge bridge(1, 2, kFrames, [&](const float* in, float* out, int frames) {
    if (!DenormalGuard::active()) flushed = false;
    int got = 0;
    for (int i = 0; i < frames; ++i) {
      if (in[i] == 0) continue;
      if (in[i] != last + 1 || got != i) ordered = false;  // a gap, a repeat, or input after silence
      last = in[i];
      ++got;
    }
    if (got > 0) ++withInput;
    seen += got;
    for (int i = 0; i < 2 * frames; ++i) out[i] = 0;
  });
  std::atomic<bool> done{false};
  std::thread capture([&] {
    int next = 1;
    while (!done) {
      if (next - 1 - seen >= kAhead) {
        std::this_thread::yield();
        continue;
      }
      const std::vector<float> block = ramp(float(next), kFrames);  // made before the bridge is called
      bridge.capture(block.data(), kFrames);
      next += kFrames;
    }
  });
  size_t allocations = 0;
  std::thread playback([&] {
    std::vector<float> out(2 * kFrames);
    testsupport::AllocationCounter counter;
    for (int c = 0; c < kMaxCycles && withInput < kWanted; ++c) {
      bridge.playback(out.data(), kFrames);
      std::this_thread::yield();
    }
    allocations = counter.count();
  });
  playback.join();
  done = true;
  capture.join();
  EXPECT_GE(withInput, kWanted);
  EXPECT_TRUE(ordered);
  EXPECT_TRUE(flushed);
  EXPECT_EQ(allocations, 0u);
}
