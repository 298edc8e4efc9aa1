#include "framework/core/FloatBuffer.h"

#include <gtest/gtest.h>

TEST(FloatBuffer, ZerosKeepsOrSetsTheSize) {
  FloatBuffer b(512);
  b[3] = 1.0f;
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
  b.set(block, 2, 1, 2);
  EXPECT_EQ(b, (std::vector<float>{2, 4}));
  b.set(block, 4, 0, 1);
  EXPECT_EQ(b, (std::vector<float>{1, 2, 3, 4}));

  const float stereo[] = {1, 3, 5, 7};
  b.setMonoFromStereo(stereo, 2);
  EXPECT_EQ(b, (std::vector<float>{2, 6}));

  const float mono[] = {1, 2};
  b.setStereoFromMono(mono, 2);
  EXPECT_EQ(b, (std::vector<float>{1, 1, 2, 2}));
  b.setStereoFromMono(mono, 0);
  EXPECT_TRUE(b.empty());
}
