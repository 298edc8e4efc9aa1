#pragma once

#include <cstddef>
#include <cstdint>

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

// While alive, operator new on the constructing thread throws
// std::bad_alloc (the nothrow forms return null), as on a machine whose
// memory has run out: after the first `allowed` allocations, the next
// `refusals` ones fail (all of them by default), and later ones succeed
// again. malloc itself is left alone, so the C library keeps working.
//
//   {
//     AllocationFailure noMemory;
//     EXPECT_FALSE(unit.allocateRenderResources(&error));
//   }
class AllocationFailure {
 public:
  explicit AllocationFailure(size_t allowed = 0, size_t refusals = SIZE_MAX);
  ~AllocationFailure();
  AllocationFailure(const AllocationFailure&) = delete;
  AllocationFailure& operator=(const AllocationFailure&) = delete;

  // How many allocations were refused so far.
  size_t refused() const;

 private:
  long previousAllowed_;
  size_t previousRefusals_;
  size_t previousRefused_;
};

}  // namespace testsupport
