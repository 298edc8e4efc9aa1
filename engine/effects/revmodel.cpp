#include "engine/effects/revmodel.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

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
typedef float v4f __attribute__((vector_size(16)));
typedef std::int32_t v4i __attribute__((vector_size(16)));

inline v4f load4(const float* p) {
  v4f v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void store4(float* p, v4f v) { std::memcpy(p, &v, sizeof v); }

inline v4f splat4(float x) { return v4f{x, x, x, x}; }

// undenormalise on four lanes: lanes whose exponent bits are all zero or all
// one become 0. Shifting the exponent field down by one normal exponent puts
// the kept ones (1 to 254) below -2^24 as signed numbers, the others above.
inline v4f clean4(v4f v) {
  const v4i bits = (v4i)v;  // the same bits
  const v4i exponent = bits & v4i{0x7f800000, 0x7f800000, 0x7f800000, 0x7f800000};
  constexpr std::int32_t kShift = static_cast<std::int32_t>(0x80000000u - 0x00800000u);
  const v4i shifted = exponent + v4i{kShift, kShift, kShift, kShift};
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

// A comb's only recurrence within a pass is its one-pole filter: its delayed
// samples were all written before the pass (the pass is shorter than the
// comb), so they are read ahead, and what the pass writes is written back
// after it. The 16 filters then run as four groups of four lanes, frame by
// frame, each lane computing exactly what the comb's own process would.
void revmodel::runCombs(const float* input, float* accL, float* accR, int n) {
  comb* const combs[kLanes] = {&combL[0], &combL[1], &combL[2], &combL[3], &combL[4], &combL[5],
                               &combL[6], &combL[7], &combR[0], &combR[1], &combR[2], &combR[3],
                               &combR[4], &combR[5], &combR[6], &combR[7]};
  // The delayed samples, cleaned as the comb cleans what it reads.
  for (int c = 0; c < kLanes; ++c) {
    const comb& k = *combs[c];
    float* const out = lanes[c];
    const int first = std::min(n, k.bufsize - k.bufidx);
    const float* from = k.buffer + k.bufidx;
    int f = 0;
    for (; f + 4 <= first; f += 4) store4(out + f, clean4(load4(from + f)));
    for (; f < first; ++f) out[f] = undenormalise(from[f]);
    from = k.buffer - first;
    for (; f + 4 <= n; f += 4) store4(out + f, clean4(load4(from + f)));
    for (; f < n; ++f) out[f] = undenormalise(from[f]);
  }

  // The outputs summed in comb order, as the per-frame model adds them.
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

  v4f damp1[4], damp2[4], feedback[4], store[4];
  for (int g = 0; g < 4; ++g) {
    for (int i = 0; i < 4; ++i) {
      const comb& k = *combs[4 * g + i];
      damp1[g][i] = k.damp1;
      damp2[g][i] = k.damp2;
      feedback[g][i] = k.feedback;
      store[g][i] = k.filterstore;
    }
  }
  // One frame of one group: the filter takes the delayed samples o, and the
  // samples to be written replace them.
  auto step = [&](int g, v4f& o, float x) {
    store[g] = clean4(o * damp2[g] + store[g] * damp1[g]);
    o = splat4(x) + store[g] * feedback[g];
  };
  int f = 0;
  for (; f + 4 <= n; f += 4) {
    for (int g = 0; g < 4; ++g) {
      float* const l0 = lanes[4 * g] + f;
      float* const l1 = lanes[4 * g + 1] + f;
      float* const l2 = lanes[4 * g + 2] + f;
      float* const l3 = lanes[4 * g + 3] + f;
      v4f a = load4(l0), b = load4(l1), c = load4(l2), d = load4(l3);
      transpose4(a, b, c, d);  // a: frame f of the group's four combs, ...
      step(g, a, input[f]);
      step(g, b, input[f + 1]);
      step(g, c, input[f + 2]);
      step(g, d, input[f + 3]);
      transpose4(a, b, c, d);
      store4(l0, a);
      store4(l1, b);
      store4(l2, c);
      store4(l3, d);
    }
  }
  for (; f < n; ++f) {
    for (int g = 0; g < 4; ++g) {
      v4f o = {lanes[4 * g][f], lanes[4 * g + 1][f], lanes[4 * g + 2][f], lanes[4 * g + 3][f]};
      step(g, o, input[f]);
      for (int i = 0; i < 4; ++i) lanes[4 * g + i][f] = o[i];
    }
  }

  // The new samples back into the delay lines.
  for (int c = 0; c < kLanes; ++c) {
    comb& k = *combs[c];
    const float* const in = lanes[c];
    const int first = std::min(n, k.bufsize - k.bufidx);
    std::memcpy(k.buffer + k.bufidx, in, static_cast<size_t>(first) * sizeof(float));
    std::memcpy(k.buffer, in + first, static_cast<size_t>(n - first) * sizeof(float));
    k.bufidx += n;
    if (k.bufidx >= k.bufsize) k.bufidx -= k.bufsize;
    k.filterstore = store[c / 4][c % 4];
  }
}

void revmodel::runAllpass(allpass& a, float* x, int n) {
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
    for (; k + 4 <= run; k += 4) {
      const v4f in = load4(y + k);
      const v4f bufout = clean4(load4(p + k));
      store4(p + k, in + bufout * fb4);
      store4(y + k, bufout - in);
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
  runCombs(input, accL, accR, n);
  for (int i = 0; i < kNumAllpasses; ++i) {
    runAllpass(allpassL[i], accL, n);
    runAllpass(allpassR[i], accR, n);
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
