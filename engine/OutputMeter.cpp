#include "engine/OutputMeter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#define TARVO_SSE 1
#endif

namespace {

// The output meter in groups of kMeterGroup frames. One frame is
//   L' = L < a ? L x 0.991 + a x 0.009 : L x 0.9997 + a x 0.0003,
// which is the larger of its two branches, since the rising one is the
// larger exactly when L < a. A run of frames is therefore the largest of the
// affine maps along every choice of branches, and as both slopes are
// positive, maps with the same number k of rising frames share one slope and
// only the largest offset among them matters: a group of n frames is
//   L' = max over k = 0..n of (0.991^k x 0.9997^(n-k) x L + offset[k]).
// The offsets depend only on the samples, so they are worked out for several
// groups side by side, and the level's own chain is one multiply, add and
// maximum per group instead of a multiply, add and choice per frame.
constexpr int kMeterGroup = 4;
constexpr int kMeterLanes = 4;  // groups worked out side by side
constexpr float kRiseKeep = 0.991f, kRiseTake = 0.009f, kFallKeep = 0.9997f, kFallTake = 0.0003f;

struct MeterSlopes {
  float slope[kMeterGroup + 1] = {};
};
constexpr MeterSlopes makeMeterSlopes() {
  MeterSlopes m;
  for (int k = 0; k <= kMeterGroup; ++k) {
    double s = 1.0;
    for (int i = 0; i < k; ++i) s *= static_cast<double>(kRiseKeep);
    for (int i = k; i < kMeterGroup; ++i) s *= static_cast<double>(kFallKeep);
    m.slope[k] = static_cast<float>(s);
  }
  return m;
}
constexpr MeterSlopes kMeterSlopes = makeMeterSlopes();

}  // namespace

float OutputMeter::frame(float level, float a) {
  if (!(a <= FLT_MAX)) return level;  // a faulty effect never freezes the meter
  return level < a ? level * kRiseKeep + a * kRiseTake : level * kFallKeep + a * kFallTake;
}

float OutputMeter::follow(float level, const float* x, size_t frames, size_t stride) {
  size_t f = 0;
#if defined(TARVO_SSE)
  static_assert(kMeterGroup == 4 && kMeterLanes == 4, "written out for four groups of four");
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  const __m128 largest = _mm_set1_ps(FLT_MAX);
  const __m128 riseKeep = _mm_set1_ps(kRiseKeep), riseTake = _mm_set1_ps(kRiseTake);
  const __m128 fallKeep = _mm_set1_ps(kFallKeep), fallTake = _mm_set1_ps(kFallTake);
  alignas(16) float offsets[kMeterGroup + 1][kMeterLanes];
  for (; f + 16 <= frames; f += 16) {
    // Rows: the 4 groups of 4 frames; after the transposition a0..a3 hold
    // frame 0..3 of every group.
    __m128 a0, a1, a2, a3;
    if (stride == 2) {
      const float* p = x + 2 * f;
      a0 = _mm_shuffle_ps(_mm_loadu_ps(p), _mm_loadu_ps(p + 4), _MM_SHUFFLE(2, 0, 2, 0));
      a1 = _mm_shuffle_ps(_mm_loadu_ps(p + 8), _mm_loadu_ps(p + 12), _MM_SHUFFLE(2, 0, 2, 0));
      a2 = _mm_shuffle_ps(_mm_loadu_ps(p + 16), _mm_loadu_ps(p + 20), _MM_SHUFFLE(2, 0, 2, 0));
      a3 = _mm_shuffle_ps(_mm_loadu_ps(p + 24), _mm_loadu_ps(p + 28), _MM_SHUFFLE(2, 0, 2, 0));
    } else if (stride == 1) {
      a0 = _mm_loadu_ps(x + f);
      a1 = _mm_loadu_ps(x + f + 4);
      a2 = _mm_loadu_ps(x + f + 8);
      a3 = _mm_loadu_ps(x + f + 12);
    } else {
      break;
    }
    _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
    a0 = _mm_and_ps(a0, magnitude);
    a1 = _mm_and_ps(a1, magnitude);
    a2 = _mm_and_ps(a2, magnitude);
    a3 = _mm_and_ps(a3, magnitude);
    // A sample that is not finite (or a sum too large for a float) sends the
    // 16 frames through the frame-by-frame rule.
    const __m128 sum = _mm_add_ps(_mm_add_ps(a0, a1), _mm_add_ps(a2, a3));
    if (_mm_movemask_ps(_mm_cmpnle_ps(sum, largest)) != 0) {
      for (size_t i = f; i < f + 16; ++i) level = frame(level, std::fabs(x[i * stride]));
      continue;
    }
    // o[k]: the largest offset with k rising frames among the frames so far.
    auto step = [&](__m128 o, __m128 fall) { return _mm_add_ps(_mm_mul_ps(o, fallKeep), fall); };
    auto rise = [&](__m128 o, __m128 take) { return _mm_add_ps(_mm_mul_ps(o, riseKeep), take); };
    __m128 o0 = _mm_mul_ps(a0, fallTake);
    __m128 o1 = _mm_mul_ps(a0, riseTake);
    __m128 fall = _mm_mul_ps(a1, fallTake), up = _mm_mul_ps(a1, riseTake);
    __m128 o2 = rise(o1, up);
    o1 = _mm_max_ps(step(o1, fall), rise(o0, up));
    o0 = step(o0, fall);
    fall = _mm_mul_ps(a2, fallTake);
    up = _mm_mul_ps(a2, riseTake);
    __m128 o3 = rise(o2, up);
    o2 = _mm_max_ps(step(o2, fall), rise(o1, up));
    o1 = _mm_max_ps(step(o1, fall), rise(o0, up));
    o0 = step(o0, fall);
    fall = _mm_mul_ps(a3, fallTake);
    up = _mm_mul_ps(a3, riseTake);
    const __m128 o4 = rise(o3, up);
    o3 = _mm_max_ps(step(o3, fall), rise(o2, up));
    o2 = _mm_max_ps(step(o2, fall), rise(o1, up));
    o1 = _mm_max_ps(step(o1, fall), rise(o0, up));
    o0 = step(o0, fall);
    _mm_store_ps(offsets[0], o0);
    _mm_store_ps(offsets[1], o1);
    _mm_store_ps(offsets[2], o2);
    _mm_store_ps(offsets[3], o3);
    _mm_store_ps(offsets[4], o4);
    // The level through each group in turn: scalar, as the level's own chain
    // is the cost here (a comparison across the lanes of one register takes
    // longer than the four maxima below).
    for (int j = 0; j < kMeterLanes; ++j) {
      const float* s = kMeterSlopes.slope;
      const float p0 = level * s[0] + offsets[0][j], p1 = level * s[1] + offsets[1][j];
      const float p2 = level * s[2] + offsets[2][j], p3 = level * s[3] + offsets[3][j];
      const float p4 = level * s[4] + offsets[4][j];
      level = std::max(std::max(std::max(p0, p1), std::max(p2, p3)), p4);
    }
  }
#endif
  for (; f < frames; ++f) level = frame(level, std::fabs(x[f * stride]));
  return level;
}
