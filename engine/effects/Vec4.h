#pragma once

#include <cfloat>
#include <cstdint>
#include <cstring>

// Four floats side by side, as the delay lines' loops that run four frames
// at a time hold them (one SSE register on x86-64).
namespace vec4 {

typedef float v4f __attribute__((vector_size(16)));
typedef std::int32_t v4i __attribute__((vector_size(16)));

inline v4f load4(const float* p) {
  v4f v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void store4(float* p, v4f v) { std::memcpy(p, &v, sizeof v); }

// dsp::cleanFeedback on four lanes: non-finite values and those below 1e-20
// in magnitude become 0.
inline v4f cleanFeedback4(v4f v) {
  const v4f magnitude = (v4f)((v4i)v & 0x7fffffff);
  return (v4f)((v4i)v & ((magnitude >= 1e-20f) & (magnitude <= FLT_MAX)));
}

}  // namespace vec4
