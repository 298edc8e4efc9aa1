#include "engine/effects/LineMemory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace {

bool allZero(const LineMemory& m) {
  for (size_t i = 0; i < m.size(); ++i)
    if (m[i] != 0.0f) return false;
  return true;
}

}  // namespace

// Every size, heap or mapped, starts at 0, holds what is written anywhere in
// it, and clears back to 0.
TEST(LineMemory, StartsZeroHoldsValuesAndClears) {
  for (size_t n : {size_t{0}, size_t{1}, size_t{1000}, size_t{16383}, size_t{16384},
                   size_t{529200}}) {
    SCOPED_TRACE(n);
    LineMemory m(n);
    ASSERT_EQ(m.size(), n);
    EXPECT_TRUE(allZero(m));
    for (size_t i = 0; i < n; i += 997) m[i] = static_cast<float>(i) + 0.5f;
    if (n > 0) m[n - 1] = -1.0f;
    for (size_t i = 0; i + 1 < n; i += 997) EXPECT_EQ(m.data()[i], static_cast<float>(i) + 0.5f);
    if (n > 0) {
      EXPECT_EQ(*(m.end() - 1), -1.0f);
    }
    m.clear();
    EXPECT_TRUE(allZero(m));
  }
}

// A large block is present in memory as soon as it is made: the audio thread
// never takes the fault of a first touch.
TEST(LineMemory, LargeBlocksArePresentFromTheStart) {
  const size_t n = 2 * 264600;
  LineMemory m(n);
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t start = reinterpret_cast<uintptr_t>(m.data()) & ~(page - 1);
  const uintptr_t end = reinterpret_cast<uintptr_t>(m.data() + n);
  std::vector<unsigned char> resident((end - start + page - 1) / page);
  ASSERT_EQ(mincore(reinterpret_cast<void*>(start), end - start, resident.data()), 0);
  size_t absent = 0;
  for (unsigned char r : resident) absent += (r & 1) ? 0 : 1;
  EXPECT_EQ(absent, 0u) << "of " << resident.size() << " pages";
}
