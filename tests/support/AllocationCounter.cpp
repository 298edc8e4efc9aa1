/*
 * Replaces the global operator new and delete family, and on glibc outside sanitizer builds also
 * malloc, calloc and realloc, so tests can count heap allocations and make operator new fail on
 * demand. All state is thread_local, so each guard affects only the thread that built it.
 * AllocationCounter raises an armed depth and snapshots a running count that grows only while some
 * counter is armed. AllocationFailure saves the failure state when built and restores it when
 * destroyed, so failures nest.
 */
#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

#if !defined(TARVO_SANITIZE) && defined(__GLIBC__)
#define TARVO_COUNT_MALLOC 1
extern "C" {
// glibc's own allocator entry points, used so the malloc overrides below reach the real allocator
// instead of calling themselves.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
}
#endif

namespace {
// Nesting depth of live counters. Allocations are counted while any counter is alive, and an inner
// counter's count is included in the outer one's.
thread_local int armedDepth = 0;
thread_local size_t allocations = 0;
// Allocations still allowed while an AllocationFailure is alive (-1: no
// failure), then how many are still to fail.
thread_local long allowedAllocations = -1;
thread_local size_t refusalsLeft = 0;
thread_local size_t refusedAllocations = 0;

inline void noteAllocation() {
  if (armedDepth > 0) ++allocations;
}

// True when this allocation is to fail.
inline bool refuseAllocation() {
  // Allowances are spent first, then refusals. With allowed 2 and refusals 1, the first two
  // allocations pass, the third fails and later ones pass again.
  if (allowedAllocations < 0) return false;
  if (allowedAllocations > 0) {
    --allowedAllocations;
    return false;
  }
  if (refusalsLeft == 0) return false;
  --refusalsLeft;
  ++refusedAllocations;
  return true;
}

// Allocation without counting (operator new counts itself once).
void* rawMalloc(std::size_t n) {
#ifdef TARVO_COUNT_MALLOC
  // When malloc is overridden, std::malloc would count the allocation a second time.
  return __libc_malloc(n);
#else
  return std::malloc(n);
#endif
}

void* allocateOrThrow(std::size_t n) {
  noteAllocation();
  if (refuseAllocation()) throw std::bad_alloc();
  // A zero-size request gets one byte, so operator new still returns a distinct non-null pointer.
  void* p = rawMalloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void* allocateAligned(std::size_t n, std::align_val_t align) {
  noteAllocation();
  if (refuseAllocation()) throw std::bad_alloc();
  const std::size_t a = static_cast<std::size_t>(align);
  // aligned_alloc needs a size that is a multiple of the alignment; this rounds 20 bytes at
  // alignment 16 up to 32.
  void* p = std::aligned_alloc(a, (n + a - 1) / a * a);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
}  // namespace

namespace testsupport {
AllocationCounter::AllocationCounter() {
  ++armedDepth;
  // Counting starts from the current total, so allocations made before construction are not
  // included.
  start_ = allocations;
}
AllocationCounter::~AllocationCounter() { --armedDepth; }
size_t AllocationCounter::count() const { return allocations - start_; }

AllocationFailure::AllocationFailure(size_t allowed, size_t refusals)
    : previousAllowed_(allowedAllocations),
      previousRefusals_(refusalsLeft),
      previousRefused_(refusedAllocations) {
  allowedAllocations = static_cast<long>(allowed);
  refusalsLeft = refusals;
}
AllocationFailure::~AllocationFailure() {
  allowedAllocations = previousAllowed_;
  refusalsLeft = previousRefusals_;
}
// refusedAllocations is never reset, so the difference counts refusals since this guard was built,
// including those under nested guards.
size_t AllocationFailure::refused() const { return refusedAllocations - previousRefused_; }
}  // namespace testsupport

void* operator new(std::size_t n) { return allocateOrThrow(n); }
void* operator new[](std::size_t n) { return allocateOrThrow(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  noteAllocation();
  if (refuseAllocation()) return nullptr;
  return rawMalloc(n == 0 ? 1 : n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  noteAllocation();
  if (refuseAllocation()) return nullptr;
  return rawMalloc(n == 0 ? 1 : n);
}
void* operator new(std::size_t n, std::align_val_t a) { return allocateAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return allocateAligned(n, a); }
// Every new form allocates through malloc or aligned_alloc, so each delete form releases with
// free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

#ifdef TARVO_COUNT_MALLOC
// Plain C allocations are counted too, outside sanitizer builds (the
// sanitizers own malloc there).
extern "C" {
// C allocations are counted but never refused.
void* malloc(std::size_t n) {
  noteAllocation();
  return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) {
  noteAllocation();
  return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) {
  noteAllocation();
  return __libc_realloc(p, n);
}
}
#endif
