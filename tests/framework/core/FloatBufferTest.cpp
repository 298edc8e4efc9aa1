/*
 * Checks FloatBuffer, a float vector that callers refill from interleaved audio blocks: zeros, a
 * strided gather of one channel, stereo and mono conversions, and that refilling at sizes no
 * larger than before allocates nothing.
 */
#include "framework/core/FloatBuffer.h"

#include <gtest/gtest.h>

#include "support/AllocationCounter.h"

TEST(FloatBuffer, ZerosKeepsOrSetsTheSize) {
  FloatBuffer b(512);
  b[3] = 1.0f;
  // A count of 0 keeps the current size of 512 and only clears the values.
  b.zeros(0);
  EXPECT_EQ(b.size(), 512u);
  EXPECT_EQ(b[3], 0.0f);
  b[100] = 2.0f;
  b.zeros(256);
  ASSERT_EQ(b.size(), 256u);
  for (float v : b) EXPECT_EQ(v, 0.0f);
}

TEST(FloatBuffer, StridedAndChannelConversions) {
  const float block[] = {1, 2, 3, 4};  // L0 R0 L1 R1
  FloatBuffer b;
  // Two frames from offset 1 with stride 2 take the right channel, 2 and 4.
  b.set(block, 2, 1, 2);
  EXPECT_EQ(b, (std::vector<float>{2, 4}));
  b.set(block, 4, 0, 1);
  EXPECT_EQ(b, (std::vector<float>{1, 2, 3, 4}));

  const float stereo[] = {1, 3, 5, 7};
  // Each mono sample is the mean of a pair: (1 + 3) / 2 = 2.
  b.setMonoFromStereo(stereo, 2);
  EXPECT_EQ(b, (std::vector<float>{2, 6}));

  const float mono[] = {1, 2};
  b.setStereoFromMono(mono, 2);
  EXPECT_EQ(b, (std::vector<float>{1, 1, 2, 2}));
  b.setStereoFromMono(mono, 0);
  EXPECT_TRUE(b.empty());
}

TEST(FloatBuffer, StridedGatherPicksOneChannel) {
  // Three interleaved channels; channel 2 of 3 frames.
  const float block[] = {0, 1, 2, 10, 11, 12, 20, 21, 22};
  FloatBuffer b;
  b.set(block, 3, 2, 3);
  EXPECT_EQ(b, (std::vector<float>{2, 12, 22}));
  b.set(block, 0, 0, 1);
  EXPECT_TRUE(b.empty());
}

// Callers reuse their buffers: blocks no larger than an earlier one must not
// allocate on the audio thread.
TEST(FloatBuffer, ReusedBufferDoesNotAllocate) {
  std::vector<float> source(1024, 0.25f);
  FloatBuffer b(1024);
  FloatBuffer stereo;
  // Filling stereo with 512 frames first gives it room for the 1024 floats the loop reuses.
  stereo.setStereoFromMono(source.data(), 512);
  testsupport::AllocationCounter counter;
  for (size_t frames : {512u, 256u, 512u, 1u}) {
    b.zeros(frames);
    b.set(source.data(), frames, 0, 1);
    b.set(source.data(), frames, 1, 2);
    b.setMonoFromStereo(source.data(), frames);
    stereo.setStereoFromMono(source.data(), static_cast<int>(frames));
  }
  EXPECT_EQ(counter.count(), 0u);
}
