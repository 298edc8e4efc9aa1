#include "engine/effects/revmodel.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "engine/effects/Vec4.h"

revmodel::revmodel() {
  float* next = storage.data();
  for (int i = 0; i < kNumCombs; ++i) {
    combL[i].setbuffer(next, kCombLengths[i]);
    next += kCombLengths[i];
    combR[i].setbuffer(next, kCombLengths[i] + kStereoSpread);
    next += kCombLengths[i] + kStereoSpread;
  }
  for (int i = 0; i < kNumAllpasses; ++i) {
    allpassL[i].setbuffer(next, kAllpassLengths[i]);
    next += kAllpassLengths[i];
    allpassR[i].setbuffer(next, kAllpassLengths[i] + kStereoSpread);
    next += kAllpassLengths[i] + kStereoSpread;
    allpassL[i].setfeedback(0.5f);
    allpassR[i].setfeedback(0.5f);
  }
  reset();
}

void revmodel::setwet(float v) {
  wet = 3.0f * v;
  update();
}

void revmodel::setroomsize(float v) {
  roomsize = 0.28f * v + 0.7f;
  update();
}

void revmodel::setdry(float v) { dryTarget = 2.0f * v; }

void revmodel::setdamp(float v) {
  damp = 0.4f * v;
  update();
}

void revmodel::setwidth(float v) {
  width = v;
  update();
}

void revmodel::update() {
  wet1Target = wet * (width / 2 + 0.5f);
  wet2Target = wet * ((1 - width) / 2);
  roomsize1 = roomsize;
  damp1 = damp;
  gain = 0.015f;
  for (int i = 0; i < kNumCombs; ++i) {
    combL[i].setfeedback(roomsize1);
    combR[i].setfeedback(roomsize1);
    combL[i].setdamp(damp1);
    combR[i].setdamp(damp1);
  }
}

void revmodel::mute() {
  tame = true;
  // Already all 0 (mute's own +0), then the 25,450 samples need no writing:
  // the reverb at rest costs nothing per block, its first block included.
  if (silent) return;
  silent = true;
  for (int i = 0; i < kNumCombs; ++i) {
    combL[i].mute();
    combR[i].mute();
  }
  for (int i = 0; i < kNumAllpasses; ++i) {
    allpassL[i].mute();
    allpassR[i].mute();
  }
}

namespace {

// Four floats side by side (SSE2 on x86-64; any target with 16-byte vectors).
typedef std::uint32_t v4u __attribute__((vector_size(16)));

using vec4::load4;
using vec4::store4;
using vec4::v4f;
using vec4::v4i;

inline v4f splat4(float x) { return v4f{x, x, x, x}; }

// undenormalise on four lanes: lanes whose exponent bits are all zero or all
// one become 0. Shifting the exponent field down by one normal exponent puts
// the kept ones (1 to 254) below -2^24 as signed numbers, the others above.
inline v4f clean4(v4f v) {
  const v4i bits = (v4i)v;  // the same bits
  const v4i exponent = bits & v4i{0x7f800000, 0x7f800000, 0x7f800000, 0x7f800000};
  // (The addition wraps, as unsigned numbers do.)
  constexpr std::uint32_t kShift = 0x80000000u - 0x00800000u;
  const v4i shifted = (v4i)((v4u)exponent + v4u{kShift, kShift, kShift, kShift});
  const v4i keep = shifted < v4i{-0x01000000, -0x01000000, -0x01000000, -0x01000000};
  return (v4f)(bits & keep);
}

// Rows a, b, c, d of a 4 x 4 block become its columns.
inline void transpose4(v4f& a, v4f& b, v4f& c, v4f& d) {
  const v4f ab01 = __builtin_shufflevector(a, b, 0, 4, 1, 5);
  const v4f ab23 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
  const v4f cd01 = __builtin_shufflevector(c, d, 0, 4, 1, 5);
  const v4f cd23 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
  a = __builtin_shufflevector(ab01, cd01, 0, 1, 4, 5);
  b = __builtin_shufflevector(ab01, cd01, 2, 3, 6, 7);
  c = __builtin_shufflevector(ab23, cd23, 0, 1, 4, 5);
  d = __builtin_shufflevector(ab23, cd23, 2, 3, 6, 7);
}

}  // namespace

namespace {

// The filters of one pass, four groups of four combs side by side: lanes[c]
// holds comb c's delayed samples and receives the samples to write back.
// With kClean every filter state is cleaned as the comb cleans it; without,
// the caller has made sure that cleaning could change nothing that is heard.
template <bool kClean>
void filterPass(float (*lanes)[256], const float* input, int n, v4f (&state)[4], float damp1,
                float damp2, float feedback) {
  const v4f p = splat4(damp1), q = splat4(damp2), g = splat4(feedback);
  v4f s0 = state[0], s1 = state[1], s2 = state[2], s3 = state[3];
  auto step = [&](v4f& s, v4f& o, v4f x) {
    s = o * q + s * p;
    if constexpr (kClean) s = clean4(s);
    o = x + s * g;
  };
  // Frames f to f + 3 of the group whose combs' lanes start at l.
  auto block = [&](float (*l)[256], int f, v4f& s, v4f x0, v4f x1, v4f x2, v4f x3) {
    v4f a = load4(l[0] + f), b = load4(l[1] + f), c = load4(l[2] + f), d = load4(l[3] + f);
    transpose4(a, b, c, d);  // a: frame f of the four combs, b: frame f + 1, ...
    step(s, a, x0);
    step(s, b, x1);
    step(s, c, x2);
    step(s, d, x3);
    transpose4(a, b, c, d);
    store4(l[0] + f, a);
    store4(l[1] + f, b);
    store4(l[2] + f, c);
    store4(l[3] + f, d);
  };
  int f = 0;
  for (; f + 4 <= n; f += 4) {
    const v4f x0 = splat4(input[f]), x1 = splat4(input[f + 1]), x2 = splat4(input[f + 2]),
              x3 = splat4(input[f + 3]);
    block(lanes, f, s0, x0, x1, x2, x3);
    block(lanes + 4, f, s1, x0, x1, x2, x3);
    block(lanes + 8, f, s2, x0, x1, x2, x3);
    block(lanes + 12, f, s3, x0, x1, x2, x3);
  }
  for (; f < n; ++f) {
    const v4f x = splat4(input[f]);
    v4f* const groups[4] = {&s0, &s1, &s2, &s3};
    for (int k = 0; k < 4; ++k) {
      float (*l)[256] = lanes + 4 * k;
      v4f o = {l[0][f], l[1][f], l[2][f], l[3][f]};
      step(*groups[k], o, x);
      for (int i = 0; i < 4; ++i) l[i][f] = o[i];
    }
  }
  state[0] = s0;
  state[1] = s1;
  state[2] = s2;
  state[3] = s3;
}

// True when the floating-point unit flushes denormal results to zero and
// reads denormal operands as zero.
bool flushingDenormals() {
#if defined(__SSE2__)
  return (_mm_getcsr() & 0x8040u) == 0x8040u;
#else
  return false;
#endif
}

// True when every |x| of the n is at most 1e30 (so none is infinite or NaN).
bool inputsTame(const float* x, int n) {
  constexpr std::uint32_t kLimit = 0x7149f2cau;  // the bits of 1e30f
  // Magnitude bits above the limit's carry into the top bit when this is added.
  constexpr std::uint32_t kAdd = 0x7fffffffu - kLimit;
  constexpr std::uint32_t kMagnitude = 0x7fffffffu;
  v4u any = {};
  int f = 0;
  for (; f + 4 <= n; f += 4) {
    const v4u bits = (v4u)load4(x + f) & v4u{kMagnitude, kMagnitude, kMagnitude, kMagnitude};
    any |= bits + v4u{kAdd, kAdd, kAdd, kAdd};
  }
  std::uint32_t one = any[0] | any[1] | any[2] | any[3];
  for (; f < n; ++f) {
    std::uint32_t bits;
    std::memcpy(&bits, x + f, sizeof bits);
    one |= (bits & kMagnitude) + kAdd;
  }
  return (one & 0x80000000u) == 0;
}

}  // namespace

// A comb's only recurrence within a pass is its one-pole filter: its delayed
// samples were all written before the pass (the pass is shorter than the
// comb), so they are read ahead, and what the pass writes is written back
// after it. The 16 filters then run as four groups of four lanes, frame by
// frame, each lane computing what the comb's own process would. Without
// cleaning, a zero read or kept may carry the other sign; neither the sums
// (which start from +0) nor any nonzero value can tell.
void revmodel::runCombs(const float* input, float* accL, float* accR, int n, bool clean) {
  static_assert(kChunk == 256, "the passes' lanes are 256 frames long");
  comb* const combs[kLanes] = {&combL[0], &combL[1], &combL[2], &combL[3], &combL[4], &combL[5],
                               &combL[6], &combL[7], &combR[0], &combR[1], &combR[2], &combR[3],
                               &combR[4], &combR[5], &combR[6], &combR[7]};
  // The model gives all its combs the same damping and feedback.
  const float damp1 = combL[0].damp1, damp2 = combL[0].damp2, feedback = combL[0].feedback;

  // The delayed samples.
  for (int c = 0; c < kLanes; ++c) {
    const comb& k = *combs[c];
    float* const out = lanes[c];
    const int first = std::min(n, k.bufsize - k.bufidx);
    if (clean) {
      const float* from = k.buffer + k.bufidx;
      int f = 0;
      for (; f + 4 <= first; f += 4) store4(out + f, clean4(load4(from + f)));
      for (; f < first; ++f) out[f] = undenormalise(from[f]);
      from = k.buffer - first;
      for (; f + 4 <= n; f += 4) store4(out + f, clean4(load4(from + f)));
      for (; f < n; ++f) out[f] = undenormalise(from[f]);
    } else {
      std::memcpy(out, k.buffer + k.bufidx, static_cast<size_t>(first) * sizeof(float));
      std::memcpy(out + first, k.buffer, static_cast<size_t>(n - first) * sizeof(float));
    }
  }

  // The outputs summed in comb order, as the per-frame model adds them
  // (from +0, so that the sign of a zero sum does not depend on the cleaning).
  for (int f = 0; f < n; f += 4) {
    v4f l = v4f{} + load4(lanes[0] + f);
    v4f r = v4f{} + load4(lanes[kNumCombs] + f);
    for (int c = 1; c < kNumCombs; ++c) {
      l += load4(lanes[c] + f);
      r += load4(lanes[kNumCombs + c] + f);
    }
    store4(accL + f, l);
    store4(accR + f, r);
  }

  v4f state[4];
  for (int c = 0; c < kLanes; ++c) state[c / 4][c % 4] = combs[c]->filterstore;
  if (clean)
    filterPass<true>(lanes, input, n, state, damp1, damp2, feedback);
  else
    filterPass<false>(lanes, input, n, state, damp1, damp2, feedback);

  // The new samples back into the delay lines.
  for (int c = 0; c < kLanes; ++c) {
    comb& k = *combs[c];
    const float* const in = lanes[c];
    const int first = std::min(n, k.bufsize - k.bufidx);
    std::memcpy(k.buffer + k.bufidx, in, static_cast<size_t>(first) * sizeof(float));
    std::memcpy(k.buffer, in + first, static_cast<size_t>(n - first) * sizeof(float));
    k.bufidx += n;
    if (k.bufidx >= k.bufsize) k.bufidx -= k.bufsize;
    k.filterstore = state[c / 4][c % 4];
  }
}

void revmodel::runAllpass(allpass& a, float* x, int n, bool clean) {
  float* const buf = a.buffer;
  const float fb = a.feedback;
  const v4f fb4 = splat4(fb);
  const int size = a.bufsize;
  int idx = a.bufidx;
  int f = 0;
  while (f < n) {
    // Up to the end of the delay line without a wrap test; every sample is
    // read before it is written, so the run is element-wise.
    const int run = std::min(n - f, size - idx);
    float* const p = buf + idx;
    float* const y = x + f;
    int k = 0;
    if (clean) {
      for (; k + 4 <= run; k += 4) {
        const v4f in = load4(y + k);
        const v4f bufout = clean4(load4(p + k));
        store4(p + k, in + bufout * fb4);
        store4(y + k, bufout - in);
      }
    } else {
      // Finite values with denormals read as zero: adding +0 is the
      // cleaning (it also turns -0 into +0).
      for (; k + 4 <= run; k += 4) {
        const v4f in = load4(y + k);
        const v4f bufout = load4(p + k) + v4f{};
        store4(p + k, in + bufout * fb4);
        store4(y + k, bufout - in);
      }
    }
    for (; k < run; ++k) {
      const float in = y[k];
      const float bufout = undenormalise(p[k]);
      p[k] = in + bufout * fb;
      y[k] = bufout - in;
    }
    f += run;
    idx += run;
    if (idx >= size) idx = 0;
  }
  a.bufidx = idx;
}

void revmodel::processChunk(float* s, int n) {
  // Padded to whole groups of four for the vector loops.
  alignas(16) float input[kChunk];
  alignas(16) float accL[kChunk];
  alignas(16) float accR[kChunk];
  for (int f = 0; f < n; ++f) input[f] = (s[2 * f] + s[2 * f + 1]) * gain;
  if (silent) {
    // Zero input into zero memory writes +0 everywhere (the sums start from
    // +0 and the filter states are +0), which keeps the memory as mute left it.
    bool zero = true;
    for (int f = 0; f < n; ++f) zero = zero && input[f] == 0.0f;
    silent = zero;
  }
  // Cleaning (the filters clean what they read and the combs their filter
  // state) only matters for denormal, infinite or NaN values. While the
  // model is tame and the unit reads and makes denormals as zero, there are
  // none, and the passes skip it with the same output.
  const float feedback = combL[0].feedback, damp1 = combL[0].damp1, damp2 = combL[0].damp2;
  const bool stable = feedback >= 0.0f && feedback <= 0.98f && damp1 >= 0.0f && damp1 <= 0.9f &&
                      damp2 >= 0.0f && damp2 <= 1.0f;
  tame = tame && stable && inputsTame(input, n);
  const bool clean = !tame || !flushingDenormals();
  runCombs(input, accL, accR, n, clean);
  for (int i = 0; i < kNumAllpasses; ++i) {
    runAllpass(allpassL[i], accL, n, clean);
    runAllpass(allpassR[i], accR, n, clean);
  }
  // The levels glide frame by frame until they stop moving (their targets
  // are fixed for the pass); from there on they are constants.
  int f = 0;
  for (; f < n; ++f) {
    const float w1 = static_cast<float>(0.95 * wet1 + 0.05 * wet1Target);
    const float w2 = static_cast<float>(0.95 * wet2 + 0.05 * wet2Target);
    const float d = static_cast<float>(0.95 * dry + 0.05 * dryTarget);
    if (w1 == wet1 && w2 == wet2 && d == dry) break;
    wet1 = w1;
    wet2 = w2;
    dry = d;
    const float inL = s[2 * f];
    const float inR = s[2 * f + 1];
    s[2 * f] = accL[f] * wet1 + accR[f] * wet2 + inL * dry;
    s[2 * f + 1] = accR[f] * wet1 + accL[f] * wet2 + inR * dry;
  }
  const float w1 = wet1, w2 = wet2, d = dry;
  for (; f < n; ++f) {
    const float inL = s[2 * f];
    const float inR = s[2 * f + 1];
    s[2 * f] = accL[f] * w1 + accR[f] * w2 + inL * d;
    s[2 * f + 1] = accR[f] * w1 + accL[f] * w2 + inR * d;
  }
}

void revmodel::processInPlaceStereoInterleaved(FloatBuffer& buffer) {
  if (buffer.size() < 2) return;
  const size_t frames = buffer.size() / 2;
  float* s = buffer.data();
  for (size_t done = 0; done < frames;) {
    const int n = static_cast<int>(std::min<size_t>(frames - done, kChunk));
    processChunk(s + 2 * done, n);
    done += static_cast<size_t>(n);
  }
}

void revmodel::reset() {
  for (int i = 0; i < kNumCombs; ++i) combL[i].bufidx = combR[i].bufidx = 0;
  for (int i = 0; i < kNumAllpasses; ++i) allpassL[i].bufidx = allpassR[i].bufidx = 0;
  for (auto& lane : lanes) std::fill(std::begin(lane), std::end(lane), 0.0f);
  setwet(1.0f / 3.0f);
  setroomsize(0.5f);
  setdry(0.0f);
  setdamp(0.5f);
  setwidth(1.0f);
  // The current levels start on their targets.
  wet1 = wet1Target;
  wet2 = wet2Target;
  dry = dryTarget;
  mute();
}
