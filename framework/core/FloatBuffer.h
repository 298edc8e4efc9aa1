#pragma once

#include <cstddef>
#include <vector>

// A block of float samples; stereo is interleaved (L, R, L, R). The size counts
// samples, not frames. Callers reuse buffers from block to block, so the audio
// thread only allocates when a block is larger than any before.
class FloatBuffer : public std::vector<float> {
 public:
  FloatBuffer() = default;
  explicit FloatBuffer(size_t n);
  virtual ~FloatBuffer() = default;

  FloatBuffer(const FloatBuffer&) = default;
  FloatBuffer& operator=(const FloatBuffer&) = default;
  FloatBuffer(FloatBuffer&&) = default;
  FloatBuffer& operator=(FloatBuffer&&) = default;

  // n > 0 resizes to n samples first; every sample becomes 0.
  void zeros(size_t n);
  // sample i = src[start + i * stride]; src must hold start + (count-1)*stride + 1 floats.
  void set(const float* src, size_t count, int start, int stride);
  void setMonoFromStereo(const float* interleavedStereo, size_t frames);
  void setStereoFromMono(const float* mono, int frames);
};
