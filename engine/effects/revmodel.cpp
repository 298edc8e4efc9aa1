#include "engine/effects/revmodel.h"

#include <algorithm>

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

// Every filter is a recurrence of its own over the frames: running each over
// a whole chunk gives exactly the per-frame result, while its state stays in
// registers. Four combs run side by side so their recurrences overlap.
void revmodel::runCombs(comb& l0, comb& r0, comb& l1, comb& r1, const float* input,
                        float* accL, float* accR, int n) {
  // Locals, so the stores into the delay lines cannot be taken to change them.
  float* const b0 = l0.buffer;
  float* const b1 = r0.buffer;
  float* const b2 = l1.buffer;
  float* const b3 = r1.buffer;
  const int n0 = l0.bufsize, n1 = r0.bufsize, n2 = l1.bufsize, n3 = r1.bufsize;
  const float g0 = l0.feedback, g1 = r0.feedback, g2 = l1.feedback, g3 = r1.feedback;
  const float p0 = l0.damp1, p1 = r0.damp1, p2 = l1.damp1, p3 = r1.damp1;
  const float q0 = l0.damp2, q1 = r0.damp2, q2 = l1.damp2, q3 = r1.damp2;
  int i0 = l0.bufidx, i1 = r0.bufidx, i2 = l1.bufidx, i3 = r1.bufidx;
  float f0 = l0.filterstore, f1 = r0.filterstore, f2 = l1.filterstore, f3 = r1.filterstore;
  for (int f = 0; f < n; ++f) {
    const float x = input[f];
    const float o0 = undenormalise(b0[i0]);
    f0 = undenormalise(o0 * q0 + f0 * p0);
    b0[i0] = x + f0 * g0;
    if (++i0 >= n0) i0 = 0;
    const float o1 = undenormalise(b1[i1]);
    f1 = undenormalise(o1 * q1 + f1 * p1);
    b1[i1] = x + f1 * g1;
    if (++i1 >= n1) i1 = 0;
    const float o2 = undenormalise(b2[i2]);
    f2 = undenormalise(o2 * q2 + f2 * p2);
    b2[i2] = x + f2 * g2;
    if (++i2 >= n2) i2 = 0;
    const float o3 = undenormalise(b3[i3]);
    f3 = undenormalise(o3 * q3 + f3 * p3);
    b3[i3] = x + f3 * g3;
    if (++i3 >= n3) i3 = 0;
    accL[f] = (accL[f] + o0) + o2;
    accR[f] = (accR[f] + o1) + o3;
  }
  l0.bufidx = i0;
  r0.bufidx = i1;
  l1.bufidx = i2;
  r1.bufidx = i3;
  l0.filterstore = f0;
  r0.filterstore = f1;
  l1.filterstore = f2;
  r1.filterstore = f3;
}

void revmodel::runAllpass(allpass& a, float* x, int n) {
  float* const buf = a.buffer;
  const float fb = a.feedback;
  const int size = a.bufsize;
  int idx = a.bufidx;
  int f = 0;
  while (f < n) {
    // Up to the end of the delay line without a wrap test.
    const int run = std::min(n - f, size - idx);
    float* p = buf + idx;
    for (int k = 0; k < run; ++k) {
      const float in = x[f + k];
      const float bufout = undenormalise(p[k]);
      p[k] = in + bufout * fb;
      x[f + k] = bufout - in;
    }
    f += run;
    idx += run;
    if (idx >= size) idx = 0;
  }
  a.bufidx = idx;
}

void revmodel::processChunk(float* s, int n) {
  float input[kChunk];
  float accL[kChunk];
  float accR[kChunk];
  for (int f = 0; f < n; ++f) {
    input[f] = (s[2 * f] + s[2 * f + 1]) * gain;
    accL[f] = 0;
    accR[f] = 0;
  }
  for (int i = 0; i < kNumCombs; i += 2)
    runCombs(combL[i], combR[i], combL[i + 1], combR[i + 1], input, accL, accR, n);
  for (int i = 0; i < kNumAllpasses; ++i) {
    runAllpass(allpassL[i], accL, n);
    runAllpass(allpassR[i], accR, n);
  }
  for (int f = 0; f < n; ++f) {
    wet1 = static_cast<float>(0.95 * wet1 + 0.05 * wet1Target);
    wet2 = static_cast<float>(0.95 * wet2 + 0.05 * wet2Target);
    dry = static_cast<float>(0.95 * dry + 0.05 * dryTarget);
    const float inL = s[2 * f];
    const float inR = s[2 * f + 1];
    s[2 * f] = accL[f] * wet1 + accR[f] * wet2 + inL * dry;
    s[2 * f + 1] = accR[f] * wet1 + accL[f] * wet2 + inR * dry;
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
