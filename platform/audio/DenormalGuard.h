#pragma once

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

// Flush-to-zero and denormals-are-zero for the life of the guard; the
// thread's floating-point mode is restored afterwards. Put one at the top of
// every audio callback.
class DenormalGuard {
 public:
#if defined(__x86_64__) || defined(__i386__)
  DenormalGuard() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | 0x8040u); }  // FTZ bit 15, DAZ bit 6
  ~DenormalGuard() { _mm_setcsr(saved_); }
  static bool active() { return (_mm_getcsr() & 0x8040u) == 0x8040u; }

 private:
  unsigned int saved_;
#elif defined(__aarch64__)
  DenormalGuard() {
    asm volatile("mrs %0, fpcr" : "=r"(saved_));
    const std::uint64_t flush = saved_ | (1ull << 24);  // FZ
    asm volatile("msr fpcr, %0" : : "r"(flush));
  }
  ~DenormalGuard() { asm volatile("msr fpcr, %0" : : "r"(saved_)); }
  static bool active() {
    std::uint64_t v = 0;
    asm volatile("mrs %0, fpcr" : "=r"(v));
    return (v & (1ull << 24)) != 0;
  }

 private:
  std::uint64_t saved_ = 0;
#else
  DenormalGuard() = default;
  static bool active() { return true; }
#endif
 public:
  DenormalGuard(const DenormalGuard&) = delete;
  DenormalGuard& operator=(const DenormalGuard&) = delete;
};
