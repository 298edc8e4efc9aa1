#pragma once

// Single-precision elementary functions for the per-sample loops, inline so
// that loops over them can be unrolled and overlapped. Each is a range
// reduction and a short polynomial (coefficients of the Cephes library), with
// no call into the maths library. Measured bounds over the ranges the effects
// use (tests/engine/effects/FastMathTest.cpp checks them against double
// precision):
//   expf          relative error below 3e-7 for results in the normal range
//   exp10f        relative error below 5e-6 for |x| <= 30 (the rounding of
//                 x ln 10 in float), below 5e-7 for |x| <= 2
//   logf, log10f  error below 2e-7 + 2e-7 x |result|
//   logNormal, log10Normal  the values of logf and log10f, for positive
//                 normal finite input only
//   tanhf         absolute error below 3e-7
//   tanhRational  absolute error below 5e-7 (no exponential: about half the
//                 work of tanhf)
//   atan2f        absolute error below 3e-7 rad
//   sincosf       absolute error below 2e-7 for |x| <= 2 pi
//   sinTurn       absolute error below 2e-7 for a double phase in 0..2 pi
// Non-finite input gives a non-finite or limited result as the library
// would (NaN in, NaN out); none of them writes errno or raises traps.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace fastmath {

// Round to the nearest integer, ties to even, for |v| < 2^22, without a
// library call: adding and taking away 1.5 x 2^23 leaves no fraction bits.
inline float roundNear(float v) { return (v + 12582912.0f) - 12582912.0f; }
inline double roundNear(double v) { return (v + 6755399441055744.0) - 6755399441055744.0; }

// All of these choose by selection, never by a jump, so that loops over them
// vectorise.

// e^x. Below -87.33 the result flushes to 0, above 88.72 it is +infinity.
inline float expf(float x) {
  const float xc = std::min(std::max(x, -87.33f), 88.72f);
  float n = roundNear(xc * 1.44269504088896341f);
  n = xc == xc ? n : 0.0f;  // NaN converts to no integer
  float r = xc - n * 0.693359375f;
  r = r - n * -2.12194440e-4f;
  const float z = r * r;
  float p = 1.9875691500e-4f;
  p = p * r + 1.3981999507e-3f;
  p = p * r + 8.3334519073e-3f;
  p = p * r + 4.1665795894e-2f;
  p = p * r + 1.6666665459e-1f;
  p = p * r + 5.0000001201e-1f;
  p = p * z + r + 1.0f;
  // n is within -126..128: scale in two halves so 2^n never overflows an exponent.
  const int k = static_cast<int>(n);
  const int k1 = k / 2;
  const int k2 = k - k1;
  const float s1 = std::bit_cast<float>(static_cast<std::uint32_t>(k1 + 127) << 23);
  const float s2 = std::bit_cast<float>(static_cast<std::uint32_t>(k2 + 127) << 23);
  float result = p * s1 * s2;
  result = x > 88.72f ? INFINITY : result;
  result = x < -87.33f ? 0.0f : result;
  return x == x ? result : x;
}

// 10^x.
inline float exp10f(float x) { return expf(x * 2.30258509299404568f); }

// log(m * 2^e) for the mantissa 0.5 <= m < 1 of a positive normal number:
// the reduction and polynomial logf and logNormal share.
inline float logOfMantissa(int e, float m) {
  const bool low = m < 0.707106781186547524f;
  e -= low ? 1 : 0;
  m = low ? m + m - 1.0f : m - 1.0f;
  const float z = m * m;
  float y = 7.0376836292e-2f;
  y = y * m - 1.1514610310e-1f;
  y = y * m + 1.1676998740e-1f;
  y = y * m - 1.2420140846e-1f;
  y = y * m + 1.4249322787e-1f;
  y = y * m - 1.6668057665e-1f;
  y = y * m + 2.0000714765e-1f;
  y = y * m - 2.4999993993e-1f;
  y = y * m + 3.3333331174e-1f;
  y = y * m * z;
  const float fe = static_cast<float>(e);
  y += -2.12194440e-4f * fe;
  y += -0.5f * z;
  return m + y + 0.693359375f * fe;
}

// Natural logarithm for x > 0 (normal or not); 0 gives -infinity, a negative
// value or NaN gives NaN, +infinity gives +infinity.
inline float logf(float x) {
  const bool valid = x > 0.0f && x < INFINITY;
  float v = valid ? x : 1.0f;
  const bool subnormal = v < 1.17549435e-38f;
  v = subnormal ? v * 16777216.0f : v;
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
  int e = static_cast<int>(bits >> 23) - 126 - (subnormal ? 24 : 0);
  float m = std::bit_cast<float>((bits & 0x007fffffu) | 0x3f000000u);  // 0.5 <= m < 1
  const float result = logOfMantissa(e, m);
  if (valid) return result;
  return x == 0.0f ? -INFINITY : (x == INFINITY ? x : NAN);
}

inline float log10f(float x) { return logf(x) * 0.434294481903251828f; }

// logf for a positive normal finite x (at least 2^-126), without the cases
// of other input: the same value as logf there, with less work.
inline float logNormal(float x) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
  int e = static_cast<int>(bits >> 23) - 126;
  float m = std::bit_cast<float>((bits & 0x007fffffu) | 0x3f000000u);  // 0.5 <= m < 1
  return logOfMantissa(e, m);
}

inline float log10Normal(float x) { return logNormal(x) * 0.434294481903251828f; }

// Hyperbolic tangent: 1 - 2 / (e^2|x| + 1) with the sign of x; beyond 9.1
// the float result is 1, below 0.0004 it is x (x^3 / 3 is below half an ulp).
inline float tanhf(float x) {
  const float a = std::fabs(x);
  const float ac = std::min(a, 9.1f);
  const float t = 1.0f - 2.0f / (expf(2.0f * ac) + 1.0f);
  return std::copysign(a < 0.0004f ? a : t, x);
}

// Hyperbolic tangent as an odd rational function of degree 13 over 6 on
// |x| <= 7.9053 (beyond it the value at the limit, within 3e-7 of 1); below
// 0.0004 it is x. NaN gives NaN.
inline float tanhRational(float x) {
  const float xc = std::min(std::max(x, -7.90531110763549805f), 7.90531110763549805f);
  const float x2 = xc * xc;
  float p = -2.76076847742355e-16f;
  p = p * x2 + 2.00018790482477e-13f;
  p = p * x2 - 8.60467152213735e-11f;
  p = p * x2 + 5.12229709037114e-08f;
  p = p * x2 + 1.48572235717979e-05f;
  p = p * x2 + 6.37261928875436e-04f;
  p = p * x2 + 4.89352455891786e-03f;
  float q = 1.19825839466702e-06f;
  q = q * x2 + 1.18534705686654e-04f;
  q = q * x2 + 2.26843463243900e-03f;
  q = q * x2 + 4.89352518554385e-03f;
  const float r = p * xc / q;
  return std::fabs(x) < 0.0004f ? x : r;
}

// atan for 0 <= t <= 1, without branches: above tan(pi / 8) it is
// pi / 4 + atan((t - 1) / (t + 1)).
inline float atanUnit(float t) {
  const bool high = t > 0.4142135623730950f;
  const float folded = (t - 1.0f) / (t + 1.0f);  // always: a select, not a jump
  const float u = high ? folded : t;
  const float base = high ? 0.7853981633974483f : 0.0f;
  const float z = u * u;
  float p = 8.05374449538e-2f;
  p = p * z - 1.38776856032e-1f;
  p = p * z + 1.99777106478e-1f;
  p = p * z - 3.33329491539e-1f;
  return base + (p * z * u + u);
}

// atan2(y, x) in -pi..pi with atan2's signs and zero cases, for finite
// input; without branches, so that loops over it vectorise.
inline float atan2Finite(float y, float x) {
  const float ax = std::fabs(x), ay = std::fabs(y);
  const float lo = ax < ay ? ax : ay;
  const float hi = ax < ay ? ay : ax;
  const float t = lo / (hi > 0.0f ? hi : 1.0f);
  float r = atanUnit(t);
  r = ay > ax ? 1.5707963267948966f - r : r;
  r = std::signbit(x) ? 3.14159265358979323846f - r : r;
  return std::copysign(r, y);
}

inline float atan2f(float y, float x) {
  if (!std::isfinite(x) || !std::isfinite(y)) return std::atan2(y, x);
  return atan2Finite(y, x);
}

// sin and cos of r for |r| <= pi / 4.
inline float sinSmall(float r) {
  const float z = r * r;
  float p = -1.9515295891e-4f;
  p = p * z + 8.3321608736e-3f;
  p = p * z - 1.6666654611e-1f;
  return r + r * z * p;
}
inline float cosSmall(float r) {
  const float z = r * r;
  float p = 2.443315711809948e-5f;
  p = p * z - 1.388731625493765e-3f;
  p = p * z + 4.166664568298827e-2f;
  return 1.0f - 0.5f * z + z * z * p;
}

// sin and cos of x, for |x| up to a few turns (the reduction keeps 2e-7 up
// to |x| = 2 pi; beyond that the error grows with |x|).
inline void sincosf(float x, float& s, float& c) {
  float q = roundNear(x * 0.636619772367581343f);
  q = q == q ? std::min(std::max(q, -4194304.0f), 4194304.0f) : 0.0f;
  float r = x - q * 1.5703125f;
  r = r - q * 4.837512969970703125e-4f;
  r = r - q * 7.54978995489188216e-8f;
  const float sr = sinSmall(r), cr = cosSmall(r);
  // Quadrant by selection, not by a jump: q & 1 swaps sine and cosine, and
  // the signs follow q & 2 and (q + 1) & 2.
  const int quadrant = static_cast<int>(q);
  const bool swap = (quadrant & 1) != 0;
  const float sv = swap ? cr : sr;
  const float cv = swap ? sr : cr;
  s = (quadrant & 2) != 0 ? -sv : sv;
  c = ((quadrant + 1) & 2) != 0 ? -cv : cv;
}

// sin of a double-precision phase in radians (an oscillator's, 0..2 pi):
// the reduction runs in double, the polynomial in float.
inline float sinTurn(double phase) {
  const double q = roundNear(phase * (2.0 / std::numbers::pi));
  const float r = static_cast<float>(phase - q * (std::numbers::pi / 2.0));
  switch (static_cast<long long>(q) & 3) {
    case 0: return sinSmall(r);
    case 1: return cosSmall(r);
    case 2: return -sinSmall(r);
    default: return -cosSmall(r);
  }
}

// The same value as sinTurn for a phase in 0..2 pi, the quadrant chosen by
// selection, so that loops over an array of phases vectorise.
inline float sinTurnSelect(double phase) {
  const double q = roundNear(phase * (2.0 / std::numbers::pi));
  const float r = static_cast<float>(phase - q * (std::numbers::pi / 2.0));
  const int quadrant = static_cast<int>(q);
  const float sr = sinSmall(r), cr = cosSmall(r);
  const float v = (quadrant & 1) != 0 ? cr : sr;
  return (quadrant & 2) != 0 ? -v : v;
}

}  // namespace fastmath
