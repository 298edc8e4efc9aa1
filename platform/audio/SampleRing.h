#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

// A lock-free ring of float samples between exactly one writer thread and one
// reader thread. Sized at construction; write and read never allocate, lock
// or wait.
class SampleRing {
 public:
  // Room for at least `capacity` samples (rounded up to a power of two).
  explicit SampleRing(size_t capacity);

  // Writer thread. Stores as many of the samples as fit; answers how many.
  size_t write(const float* samples, size_t count);
  // Reader thread. Takes up to `count` samples; answers how many.
  size_t read(float* samples, size_t count);
  // Reader thread. Throws away the oldest samples until at most `keep` remain.
  void discardDownTo(size_t keep);
  // Samples waiting (exact on the reader thread, a lower bound elsewhere).
  size_t available() const;
  size_t capacity() const { return buffer_.size(); }

 private:
  std::vector<float> buffer_;
  size_t mask_;
  std::atomic<size_t> writeIndex_{0};  // total samples written
  std::atomic<size_t> readIndex_{0};   // total samples read
};
