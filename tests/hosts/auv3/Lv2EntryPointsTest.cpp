// The LV2 entry points as a host calls them, through lv2_descriptor, when
// memory runs short: nothing thrown reaches the host.

#include <gtest/gtest.h>
#include <lv2/core/lv2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "hosts/auv3/Lv2Effect.h"
#include "support/AllocationCounter.h"
#include "support/StreamCapture.h"
#include "support/TempDataFolder.h"
#include "support/TempDocumentsFolder.h"

namespace {

size_t occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

}  // namespace

// Each allocation activate() makes fails in turn (the first, the second, ...
// until one activation needs no more): activate returns, says so in one log
// line, and the instance plays silence; the next activate with memory to
// spare plays sound again.
TEST(Lv2EntryPoints, ActivateShortOfMemoryLeavesAnInstanceThatPlaysSilence) {
  testsupport::TempDataFolder data;
  testsupport::TempDocumentsFolder documents;
  const LV2_Descriptor* descriptor = lv2_descriptor(0);
  ASSERT_NE(descriptor, nullptr);
  const LV2_Feature* const features[] = {nullptr};
  LV2_Handle instance = descriptor->instantiate(descriptor, 48000, "", features);
  ASSERT_NE(instance, nullptr);

  constexpr std::uint32_t kFrames = 256;
  std::vector<float> in(kFrames, 0.5f), left(kFrames), right(kFrames);
  descriptor->connect_port(instance, Lv2Effect::kAudioInLeft, in.data());
  descriptor->connect_port(instance, Lv2Effect::kAudioInRight, in.data());
  descriptor->connect_port(instance, Lv2Effect::kAudioOutLeft, left.data());
  descriptor->connect_port(instance, Lv2Effect::kAudioOutRight, right.data());
  auto loudest = [&] {
    float peak = 0;
    for (std::uint32_t i = 0; i < kFrames; ++i) peak = std::max({peak, std::abs(left[i]), std::abs(right[i])});
    return peak;
  };

  size_t failedActivations = 0;
  for (size_t allowed = 0;; ++allowed) {
    std::fill(left.begin(), left.end(), 9.0f);
    std::fill(right.begin(), right.end(), 9.0f);
    size_t refused = 0;
    std::string log;
    {
      testsupport::LogCapture capture;
      {
        testsupport::AllocationFailure shortOfMemory(allowed, 1);
        descriptor->activate(instance);
        refused = shortOfMemory.refused();
      }
      log = capture.text();
    }
    if (refused == 0) break;  // this activation had all it asked for
    ++failedActivations;
    EXPECT_EQ(occurrences(log, "plays silence"), 1u) << "allocation " << allowed << "\n" << log;
    descriptor->run(instance, kFrames);
    EXPECT_EQ(loudest(), 0.0f) << "allocation " << allowed;
    descriptor->deactivate(instance);
  }
  EXPECT_GT(failedActivations, 0u);

  // Activated with its memory: it plays.
  for (int block = 0; block < 8; ++block) descriptor->run(instance, kFrames);
  EXPECT_GT(loudest(), 0.01f);
  descriptor->deactivate(instance);
  descriptor->cleanup(instance);
}
