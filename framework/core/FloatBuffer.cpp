/*
 * Fills a FloatBuffer from raw sample pointers by zeroing, strided copying, or converting between
 * mono and stereo. The three fills resize the vector to the count they write, so its size matches
 * the last fill. zeros can instead keep the current size.
 */
#include "framework/core/FloatBuffer.h"

#include <algorithm>
#include <cstring>

FloatBuffer::FloatBuffer(size_t n) { zeros(n); }

void FloatBuffer::zeros(size_t n) {
  // n == 0 keeps the current size and only clears the samples already there.
  if (n != 0) resize(n);
  if (!empty()) std::memset(data(), 0, size() * sizeof(float));
}

void FloatBuffer::set(const float* src, size_t count, int start, int stride) {
  resize(count);
  if (count == 0) return;
  // A contiguous source takes the plain copy. Otherwise, start 1 and stride 2 read src[1], src[3]
  // and so on, which is the right channel of interleaved stereo.
  if (start == 0 && stride == 1) {
    std::copy(src, src + count, begin());
    return;
  }
  float* out = data();
  for (size_t i = 0; i < count; ++i) out[i] = src[start + static_cast<ptrdiff_t>(i) * stride];
}

void FloatBuffer::setMonoFromStereo(const float* interleavedStereo, size_t frames) {
  resize(frames);
  // Frame i is the average of L and R: (0.4 + 0.2) * 0.5 = 0.3.
  float* out = data();
  for (size_t i = 0; i < frames; ++i)
    out[i] = (interleavedStereo[2 * i] + interleavedStereo[2 * i + 1]) * 0.5f;
}

void FloatBuffer::setStereoFromMono(const float* mono, int frames) {
  // A zero or negative frame count empties the buffer rather than resizing to a count derived from
  // a negative int.
  if (frames <= 0) {
    clear();
    return;
  }
  resize(static_cast<size_t>(frames) * 2);
  float* out = data();
  for (int i = 0; i < frames; ++i) out[2 * i] = out[2 * i + 1] = mono[i];
}
