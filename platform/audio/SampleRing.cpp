/*
 * Passes float samples from one writer to one reader through a power-of-two buffer indexed by two
 * ever-growing counters. Each side loads its own counter relaxed and the other side's with
 * acquire, and publishes with release, so the samples are in place before the other side sees the
 * new count.
 */
#include "platform/audio/SampleRing.h"

#include <algorithm>

static_assert(std::atomic<size_t>::is_always_lock_free);

namespace {
size_t powerOfTwoAtLeast(size_t n) {
  size_t p = 1;
  while (p < n) p <<= 1;
  return p;
}
}  // namespace

// A request of 1000 gives 1024 slots and mask 1023; a request below 2 still gets 2 slots.
SampleRing::SampleRing(size_t capacity)
    : buffer_(powerOfTwoAtLeast(std::max<size_t>(capacity, 2))), mask_(buffer_.size() - 1) {}

size_t SampleRing::write(const float* samples, size_t count) {
  const size_t w = writeIndex_.load(std::memory_order_relaxed);
  const size_t r = readIndex_.load(std::memory_order_acquire);
  // The counters are unsigned, so w - r is the fill level even after they wrap; w 1030 and r 10 in
  // 1024 slots leave 4 free, starting at slot 1030 & 1023 = 6.
  const size_t n = std::min(count, buffer_.size() - (w - r));
  for (size_t i = 0; i < n; ++i) buffer_[(w + i) & mask_] = samples[i];
  writeIndex_.store(w + n, std::memory_order_release);
  return n;
}

size_t SampleRing::read(float* samples, size_t count) {
  const size_t r = readIndex_.load(std::memory_order_relaxed);
  const size_t w = writeIndex_.load(std::memory_order_acquire);
  const size_t n = std::min(count, w - r);
  for (size_t i = 0; i < n; ++i) samples[i] = buffer_[(r + i) & mask_];
  readIndex_.store(r + n, std::memory_order_release);
  return n;
}

void SampleRing::discardDownTo(size_t keep) {
  const size_t r = readIndex_.load(std::memory_order_relaxed);
  const size_t w = writeIndex_.load(std::memory_order_acquire);
  if (w - r > keep) readIndex_.store(w - keep, std::memory_order_release);
}

size_t SampleRing::available() const {
  return writeIndex_.load(std::memory_order_acquire) - readIndex_.load(std::memory_order_acquire);
}
