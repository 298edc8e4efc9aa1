#pragma once

#include <cstddef>

namespace testsupport {

// Counts heap allocations (operator new, and malloc/calloc/realloc outside
// sanitizer builds) made on the constructing thread while it is alive.
//
//   AllocationCounter counter;
//   engine.process(in, out, 2);
//   EXPECT_EQ(counter.count(), 0u);
class AllocationCounter {
 public:
  AllocationCounter();
  ~AllocationCounter();
  AllocationCounter(const AllocationCounter&) = delete;
  AllocationCounter& operator=(const AllocationCounter&) = delete;

  size_t count() const;

 private:
  size_t start_ = 0;
};

}  // namespace testsupport
