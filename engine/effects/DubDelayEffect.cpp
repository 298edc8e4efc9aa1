#include "engine/effects/DubDelayEffect.h"

#include "engine/effects/MemoryTouch.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/effects/DspUtil.h"
#include "framework/core/Helpers.h"

namespace {

constexpr float kLargest = 3.4028234663852886e38f;

// Two band-passes with the same coefficients side by side over n inputs,
// with the arithmetic of BiquadFilter::process but without its care for
// non-finite and tiny results, which sits on the path from frame to frame.
// Returns false when a result needed that care; the outputs and states are
// then to be thrown away. Otherwise they are exactly those of process (zeros
// may differ in sign only, which the saturator and the line's write take
// away).
bool filterPair(BiquadFilter& l, BiquadFilter& r, const float* inL, const float* inR,
                float* outL, float* outR, size_t n) {
  const float b0 = l.nb0, b1 = l.nb1, b2 = l.nb2, a1 = l.na1, a2 = l.na2;
  float lx1 = l.x1, lx2 = l.x2, ly1 = l.y1, ly2 = l.y2;
  float rx1 = r.x1, rx2 = r.x2, ry1 = r.y1, ry2 = r.y2;
  for (size_t i = 0; i < n; ++i) {
    const float xl = inL[i], xr = inR[i];
    const float yl = b0 * xl + b1 * lx1 + b2 * lx2 - a1 * ly1 - a2 * ly2;
    const float yr = b0 * xr + b1 * rx1 + b2 * rx2 - a1 * ry1 - a2 * ry2;
    lx2 = lx1, lx1 = xl, ly2 = ly1, ly1 = yl;
    rx2 = rx1, rx1 = xr, ry2 = ry1, ry1 = yr;
    outL[i] = yl;
    outR[i] = yr;
  }
  // Results that are tiny but not 0, or not finite, counted without jumps
  // so that the check vectorises.
  int odd = 0;
  for (size_t i = 0; i < n; ++i) {
    const float ml = std::fabs(outL[i]), mr = std::fabs(outR[i]);
    odd += ((ml < 1e-20f) & (ml != 0.0f)) | !(ml <= kLargest);
    odd += ((mr < 1e-20f) & (mr != 0.0f)) | !(mr <= kLargest);
  }
  if (odd != 0) return false;
  l.x1 = lx1, l.x2 = lx2, l.y1 = ly1, l.y2 = ly2;
  r.x1 = rx1, r.x2 = rx2, r.y1 = ry1, r.y2 = ry2;
  return true;
}

}  // namespace

DubDelayEffect::Line::Line() {
  // Constant-skirt band-pass at 700 Hz, Q 0.86, for 48000 Hz.
  bandPass.setCoefficients(0.043439869f, 0.0f, -0.043439869f, -1.8910108f, 0.89897704f);
}

DubDelayEffect::DubDelayEffect(AudioSettings& settings, int index) : ChainEffect(settings, index) {}

std::string DubDelayEffect::getName() { return "DUB"; }

bool DubDelayEffect::Line::plan(size_t n, float a, float maxMix) {
  float m = wet, sd = smoothedDelay;
  int wp = writePosition;
  const float gl = glide, omg = oneMinusGlide;
  const float target = static_cast<float>(targetDelay);
  firstWrite = wp;
  const bool wetHolds = a > 0.0f ? m >= maxMix : m <= 0.0f;
  if (wetHolds && dsp::glideOn(sd, omg * target + gl * sd, target) == sd) {
    // Settled: the send and the delay keep their values for the chunk, and
    // only the write position moves.
    std::fill_n(wets, n, m);
    for (size_t i = 0; i < n; ++i) {
      int w = wp + 1 + static_cast<int>(i);
      w = w >= kSize ? w - kSize : w;
      const float rp = static_cast<float>(w) - sd;
      positions[i] = rp < 0.0f ? rp + static_cast<float>(kSize) : rp;
    }
    wp += static_cast<int>(n);
    writePosition = wp >= kSize ? wp - kSize : wp;
    readPosition = positions[n - 1];
    const float margin = static_cast<float>(n) + 2.0f;
    return sd >= margin && sd <= static_cast<float>(kSize) - margin;
  }
  float shortest = sd, longest = sd;
  for (size_t i = 0; i < n; ++i) {
    // Steps of 0.01, limited to 0..maxMix; the last step down lands on 0
    // exactly, so the send never turns negative.
    if (a <= 0.0f && m > 0.0f) {
      m -= 0.01f;
      if (m < 0.005f) m = 0.0f;
    } else if (a > 0.0f && m < maxMix) {
      m = std::min(maxMix, m + 0.01f);
    }
    wets[i] = m;
    if (++wp >= kSize) wp = 0;
    sd = dsp::glideOn(sd, omg * target + gl * sd, target);
    shortest = std::min(shortest, sd);
    longest = std::max(longest, sd);
    float rp = static_cast<float>(wp) - sd;
    if (rp < 0.0f) rp += static_cast<float>(kSize);
    positions[i] = rp;
  }
  readPosition = positions[n - 1];
  smoothedDelay = sd;
  writePosition = wp;
  wet = m;
  const float margin = static_cast<float>(n) + 2.0f;
  return shortest >= margin && longest <= static_cast<float>(kSize) - margin;
}

void DubDelayEffect::Line::readAll(size_t n) {
  // The planned positions lie in 0..kSize (kSize itself only by rounding,
  // the same place as 0), and b[kSize] repeats b[0]: the interpolation needs
  // no wrapping. At kSize it weighs b[kSize] fully, which is b[0].
  const float* const b = buffer.data();
  for (size_t i = 0; i < n; ++i) {
    const float p = positions[i];
    const int k = std::min(static_cast<int>(p), kSize - 1);
    const float f = p - static_cast<float>(k);
    ys[i] = b[k] * (1.0f - f) + b[k + 1] * f;
  }
}

void DubDelayEffect::Line::writeAll(size_t n) {
  // The band-pass gives 0 for a non-finite input and the saturator is
  // bounded, so the buffer only ever holds finite values.
  float* const b = buffer.data();
  // In at most two runs, up to the end of the line and on from its start.
  const size_t first = static_cast<size_t>(firstWrite + 1 >= kSize ? 0 : firstWrite + 1);
  const size_t before = std::min(n, static_cast<size_t>(kSize) - first);
  float* out = b + first;
  for (size_t i = 0; i < before; ++i) out[i] = dsp::cleanFeedback(saturate(filtered[i]));
  for (size_t i = before; i < n; ++i) b[i - before] = dsp::cleanFeedback(saturate(filtered[i]));
  if (before < n || first == 0) b[kSize] = b[0];
}

void DubDelayEffect::Line::runSerial(const float* c, size_t n) {
  float* const b = buffer.data();
  // A local copy, so that writing the line cannot be taken to change it.
  BiquadFilter filter = bandPass;
  int w = firstWrite;
  for (size_t i = 0; i < n; ++i) {
    if (++w >= kSize) w = 0;
    ys[i] = dsp::readInterpolated(b, kSize, positions[i]);
    b[w] = dsp::cleanFeedback(saturate(filter.process(filterInput(c, i))));
    if (w == 0) b[kSize] = b[0];
  }
  bandPass = filter;
}

void DubDelayEffect::Line::mixOut(float* c, size_t n) const {
  for (size_t i = 0; i < n; ++i) {
    const float m = wets[i];
    const float send = 2.0f * m;
    const float dry = c[2 * i];
    const float x = dry * send;
    c[2 * i] = (x + m * (ys[i] - x)) + (1.0f - send) * dry;
  }
}

void DubDelayEffect::process(FloatBuffer& buffer) {
  const float a = amount();
  if (a <= 0.0f && left.wet <= 0.0f) return;
  if (a > 0.0f) {
    left.delayControl = a;
    right.delayControl = 0.97f * a + 0.03f;
  }
  // The delay control holds still for the block.
  for (Line* line : {&left, &right})
    line->targetDelay = static_cast<int>(mapf(line->delayControl, 0.0f, 1.0f, 1000.0f, 22050.0f));

  size_t frames = buffer.size() / 2;
  if (a <= 0.0f) {
    // Fading out, the lines run up to the frame on which the send reaches 0
    // and rest from there (the sound passes unchanged), as they would in
    // blocks of one frame: the glide a later switch-on starts from does not
    // depend on the length of the block in which the fade ended.
    float m = left.wet;
    size_t fading = 0;
    while (m > 0.0f && fading < frames) {
      m -= 0.01f;
      if (m < 0.005f) m = 0.0f;
      ++fading;
    }
    frames = fading;
  }
  float* s = buffer.data();
  // Both lines follow the same fade from the same wet level.
  right.wet = left.wet;
  for (size_t start = 0; start < frames; start += Line::kChunk) {
    const size_t n = std::min(Line::kChunk, frames - start);
    float* c = s + 2 * start;
    const bool leftApart = left.plan(n, a, maximumMix);
    const bool rightApart = right.plan(n, a, maximumMix);
    if (leftApart && rightApart) {
      left.readAll(n);
      right.readAll(n);
      float inL[Line::kChunk], inR[Line::kChunk];
      for (size_t i = 0; i < n; ++i) {
        inL[i] = left.filterInput(c, i);
        inR[i] = right.filterInput(c + 1, i);
      }
      // The two feedback filters side by side: each runs from frame to
      // frame, so together they keep the processor twice as busy.
      BiquadFilter l = left.bandPass, r = right.bandPass;
      if (!filterPair(l, r, inL, inR, left.filtered, right.filtered, n)) {
        l = left.bandPass;
        r = right.bandPass;
        for (size_t i = 0; i < n; ++i) {
          left.filtered[i] = l.process(inL[i]);
          right.filtered[i] = r.process(inR[i]);
        }
      }
      left.bandPass = l;
      right.bandPass = r;
      left.writeAll(n);
      right.writeAll(n);
    } else {
      left.runSerial(c, n);
      right.runSerial(c + 1, n);
    }
    left.mixOut(c, n);
    right.mixOut(c + 1, n);
    left.wrote(n);
    right.wrote(n);
  }

  if (a <= 0.0f && left.wet <= 0.0f) {
    left.clear();
    right.clear();
  }
}

void DubDelayEffect::Line::clear() {
  float* const b = buffer.data();
  if (written >= kSize) {
    std::fill(b, b + kSize, 0.0f);
  } else {
    // The span ends at writePosition; it wraps past the line's start when it
    // reaches back beyond position 0.
    const int from = writePosition - written + 1;
    if (from >= 0) {
      std::fill(b + from, b + writePosition + 1, 0.0f);
    } else {
      std::fill(b, b + writePosition + 1, 0.0f);
      std::fill(b + kSize + from, b + kSize, 0.0f);
    }
  }
  b[kSize] = 0.0f;  // the copy of b[0]
  written = 0;
  // The band-pass goes quiet with its buffer, so a later switch-on does not
  // feed its old ringing back into the empty line.
  bandPass.reset();
}

void DubDelayEffect::prepare() {
  left.buffer.touch();
  right.buffer.touch();
}

void DubDelayEffect::Line::reset() {
  clear();  // before the write position moves: it bounds what was written
  delayControl = 0;
  smoothedDelay = 0;
  writePosition = 0;
  readPosition = 0;
  targetDelay = 11025;
  feedback = 0.9f;
  wet = 0.5f;
  firstWrite = 0;
  std::fill(std::begin(wets), std::end(wets), 0.0f);
  std::fill(std::begin(positions), std::end(positions), 0.0f);
  std::fill(std::begin(ys), std::end(ys), 0.0f);
  std::fill(std::begin(filtered), std::end(filtered), 0.0f);
}

void DubDelayEffect::reset() {
  left.reset();
  right.reset();
  maximumMix = 0.5f;
}
