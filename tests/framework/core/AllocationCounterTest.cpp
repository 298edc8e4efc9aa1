#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

// The counter itself must see allocations, or every real-time test proves nothing.
TEST(AllocationCounter, SeesNewAndVectorGrowth) {
  testsupport::AllocationCounter counter;
  std::vector<int> v;
  v.resize(100);
  auto p = std::make_unique<int>(3);
  EXPECT_GE(counter.count(), 2u);
}

TEST(AllocationCounter, QuietCodeCountsZero) {
  std::vector<int> v(100);
  testsupport::AllocationCounter counter;
  for (int& x : v) x += 1;
  EXPECT_EQ(counter.count(), 0u);
}
