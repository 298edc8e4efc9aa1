/*
 * Tests SampleRing: a capacity of 6 rounds up to 8, reads return samples in write order across the
 * wrap, writes beyond the free space are cut short, and discardDownTo keeps only the newest
 * samples.
 */
#include "platform/audio/SampleRing.h"

#include <gtest/gtest.h>

#include <vector>

TEST(SampleRing, KeepsOrderAcrossTheWrapAndRefusesWhatDoesNotFit) {
  SampleRing ring(6);  // rounded up to 8
  EXPECT_EQ(ring.capacity(), 8u);
  std::vector<float> out(8, -1.0f);
  float next = 0;
  float expected = 0;
  // Five rounds of five samples carry the positions past the end of the 8 slots, so reads and
  // writes wrap.
  for (int round = 0; round < 5; ++round) {
    float in[5];
    for (float& v : in) v = next++;
    ASSERT_EQ(ring.write(in, 5), 5u);
    ASSERT_EQ(ring.read(out.data(), 5), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(out[i], expected++);
  }
  const float block[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  // Only 8 of the 10 samples fit in the empty ring, so it now holds 1 to 8.
  EXPECT_EQ(ring.write(block, 10), 8u);
  EXPECT_EQ(ring.write(block, 1), 0u);
  EXPECT_EQ(ring.available(), 8u);
  ring.discardDownTo(3);  // the newest three stay
  EXPECT_EQ(ring.read(out.data(), 8), 3u);
  // The newest three kept are 6, 7 and 8.
  EXPECT_EQ(out[0], 6);
  EXPECT_EQ(out[2], 8);
  EXPECT_EQ(ring.read(out.data(), 1), 0u);
}
