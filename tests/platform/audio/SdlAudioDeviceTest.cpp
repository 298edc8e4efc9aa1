/*
 * Runs SdlAudioDevice against SDL's dummy and disk drivers, chosen by setting SDL_AUDIODRIVER for
 * the scope of each test. With the dummy driver, output cycles arrive in 256-frame blocks with
 * silent input. With the disk driver, samples captured from a file reach the cycles in rising
 * order. Formats with zero output channels, a zero rate or a zero block length are refused. When
 * SDL cannot open the device, a test skips and reports the captured log instead of failing.
 */
#include "platform/audio/SdlAudioDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "support/ScopedEnvironmentVariable.h"
#include "support/StreamCapture.h"
#include "support/TempFolder.h"

namespace {

using testsupport::ScopedEnvironmentVariable;

// Waits up to two seconds for the condition.
template <typename F>
bool eventually(F condition) {
  // Polls every 5 ms for at most 400 tries, then checks once more so a condition that turns true
  // at the last moment still counts.
  for (int i = 0; i < 400 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return condition();
}

}  // namespace

TEST(SdlAudioDevice, DummyDriverRunsOutputCyclesWithSilentInput) {
  ScopedEnvironmentVariable driver("SDL_AUDIODRIVER", std::string("dummy"));
  SdlAudioDevice device;
  std::atomic<int> cycles{0};
  std::atomic<int> wrongFrames{0};
  std::atomic<bool> inputSilent{true};
  testsupport::LogCapture log;
  const bool opened = device.open({48000, 256, 1, 2}, [&](const float* in, float* out, int frames) {
    if (frames != 256) ++wrongFrames;
    // One nonzero input sample in any cycle makes inputSilent false for good.
    for (int i = 0; i < frames; ++i) inputSilent = inputSilent && in[i] == 0;
    for (int i = 0; i < 2 * frames; ++i) out[i] = 0;
    ++cycles;
  });
  if (!opened) GTEST_SKIP() << "SDL audio unavailable: " << log.text();
  EXPECT_TRUE(device.isOpen());
  EXPECT_EQ(device.sampleRate(), 48000);
  ASSERT_TRUE(device.start());
  EXPECT_TRUE(eventually([&] { return cycles >= 3; }));
  device.stop();
  device.close();
  EXPECT_FALSE(device.isOpen());
  // A closed device cannot be started again.
  EXPECT_FALSE(device.start());
  EXPECT_EQ(wrongFrames, 0);
  EXPECT_TRUE(inputSilent);
}

// The disk driver captures from a file on one thread and plays on another:
// the captured samples arrive in the cycles, in order.
TEST(SdlAudioDevice, DiskDriverBridgesCaptureIntoTheCycles) {
  testsupport::TempFolder folder;
  const std::string inPath = folder.path() + "/in.raw";
  std::vector<float> captured(48000);
  // Samples start at 1/65536 and rise by that step, so each is nonzero and larger than the one
  // before, which is what the cycle checks.
  for (size_t i = 0; i < captured.size(); ++i) captured[i] = float(i + 1) / 65536.0f;
  FILE* f = std::fopen(inPath.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(captured.data(), sizeof(float), captured.size(), f);
  std::fclose(f);
  ScopedEnvironmentVariable driver("SDL_AUDIODRIVER", std::string("disk"));
  ScopedEnvironmentVariable input("SDL_DISKAUDIOFILEIN", inPath);
  ScopedEnvironmentVariable output("SDL_DISKAUDIOFILE", folder.path() + "/out.raw");
  ScopedEnvironmentVariable delay("SDL_DISKAUDIODELAY", std::string("0"));

  SdlAudioDevice device;
  std::atomic<int> withInput{0};
  std::atomic<bool> ordered{true};
  float last = 0;
  testsupport::LogCapture log;
  const bool opened = device.open({48000, 256, 1, 2}, [&](const float* in, float* out, int frames) {
    bool any = false;
    for (int i = 0; i < frames; ++i) {
      // Zeros count as silence and are skipped; only nonzero samples must keep rising.
      if (in[i] == 0) continue;
      if (in[i] <= last) ordered = false;
      last = in[i];
      any = true;
    }
    if (any) ++withInput;
    for (int i = 0; i < 2 * frames; ++i) out[i] = 0;
  });
  // Also skips when the driver opened without a capture stream, since no input could ever arrive.
  if (!opened || !device.hasCapture()) GTEST_SKIP() << "SDL disk audio unavailable: " << log.text();
  ASSERT_TRUE(device.start());
  EXPECT_TRUE(eventually([&] { return withInput >= 3; }));
  device.close();
  EXPECT_TRUE(ordered);
}

TEST(SdlAudioDevice, UnusableFormatsAreRefused) {
  ScopedEnvironmentVariable driver("SDL_AUDIODRIVER", std::string("dummy"));
  SdlAudioDevice device;
  testsupport::LogCapture log;
  auto cycle = [](const float*, float*, int) {};
  // Zero output channels, a zero rate and a zero block length are each refused, and the device
  // stays closed.
  EXPECT_FALSE(device.open({48000, 256, 1, 0}, cycle));
  EXPECT_FALSE(device.open({0, 256, 1, 2}, cycle));
  EXPECT_FALSE(device.open({48000, 0, 1, 2}, cycle));
  EXPECT_FALSE(device.isOpen());
  EXPECT_FALSE(device.start());
}
