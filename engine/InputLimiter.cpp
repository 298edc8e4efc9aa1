#include "engine/InputLimiter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#define TARVO_SSE 1
#endif

void InputLimiter::admit(const float* in, size_t frames, size_t channels, float* work) {
  // Branch-free, so the compiler can vectorise it.
  auto admit = [](float v) {
    const float limited = std::min(kLimit, std::max(-kLimit, v));
    return std::fabs(v) <= FLT_MAX ? limited : 0.0f;
  };
  size_t done = 0;  // frames
#if defined(TARVO_SSE)
  // The same four at a time; the compiler does not pick the packed minimum
  // and maximum for std::min and std::max by itself (their NaN rules
  // differ, but a NaN becomes 0 here either way).
  const __m128 high = _mm_set1_ps(kLimit), low = _mm_set1_ps(-kLimit);
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  const __m128 largest = _mm_set1_ps(FLT_MAX);
  auto admit4 = [&](__m128 v) {
    const __m128 limited = _mm_min_ps(_mm_max_ps(v, low), high);
    return _mm_and_ps(limited, _mm_cmple_ps(_mm_and_ps(v, magnitude), largest));
  };
  if (channels == 2) {
    for (; done + 4 <= frames; done += 4) {
      _mm_storeu_ps(work + 2 * done, admit4(_mm_loadu_ps(in + 2 * done)));
      _mm_storeu_ps(work + 2 * done + 4, admit4(_mm_loadu_ps(in + 2 * done + 4)));
    }
  } else {
    for (; done + 4 <= frames; done += 4) {
      const __m128 v = admit4(_mm_loadu_ps(in + done));
      _mm_storeu_ps(work + 2 * done, _mm_unpacklo_ps(v, v));
      _mm_storeu_ps(work + 2 * done + 4, _mm_unpackhi_ps(v, v));
    }
  }
#endif
  if (channels == 2) {
    for (size_t i = 2 * done; i < 2 * frames; ++i) work[i] = admit(in[i]);
  } else {
    for (size_t f = done; f < frames; ++f) work[2 * f] = work[2 * f + 1] = admit(in[f]);
  }
}
