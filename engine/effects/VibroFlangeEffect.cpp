#include "engine/effects/VibroFlangeEffect.h"

#include <algorithm>
#include <cmath>

#include "engine/AudioSettings.h"
#include "engine/effects/DspUtil.h"
#include "engine/effects/FastMath.h"
#include "framework/core/Helpers.h"

VibroFlangeEffect::VibroFlangeEffect(AudioSettings& settings, int index)
    : ChainEffect(settings, index) {}

std::string VibroFlangeEffect::getName() { return "VIBROFLANGE"; }

bool VibroFlangeEffect::isBipolar() { return true; }

void VibroFlangeEffect::run(float* s, size_t n) {
  // The oscillator over the chunk first (its phase is the only thing it
  // carries), then the delay glide's input 0.001 (depth - depth o), which
  // needs nothing from earlier frames.
  double phases[kChunk];
  float o[kChunk];
  double pull[kChunk];
  for (size_t i = 0; i < n; ++i) phases[i] = oscillator.advance();
  for (size_t i = 0; i < n; ++i) o[i] = fastmath::sinTurnSelect(phases[i]);
  const float d = static_cast<float>(depth);
  for (size_t i = 0; i < n; ++i) pull[i] = 0.001 * static_cast<double>(d - d * o[i]);

  float* const bl = left.data();
  float* const br = right.data();
  int wp = writePosition;
  float sd = smoothedDelay, rp = readPosition;
  float fb = feedback, w = wet, m = mix;
  const float fbTarget = feedbackTarget, wTarget = wetTarget;
  const double mTarget = mixTarget;
  for (size_t i = 0; i < n; ++i) {
    // Feedback glides toward 0 in the vibrato: flush it before it turns denormal.
    fb = dsp::flushTiny(0.99f * fb + 0.01f * fbTarget);
    w = 0.99f * w + 0.01f * wTarget;
    m = dsp::flushTiny(static_cast<float>(0.99 * m + 0.01 * mTarget));
    if (++wp >= kSize) wp = 0;
    sd = static_cast<float>(0.999 * sd + pull[i]);
    const float xl = s[2 * i], xr = s[2 * i + 1];
    float yl, yr;
    if (sd < 1.0f) {
      // Under one sample the read lies between this input, which is not in
      // the buffer yet, and the previous one (the slot at the write position
      // still holds the oldest sample of the circle).
      const float f = std::max(0.0f, sd);
      const int previous = (wp + kSize - 1) % kSize;
      rp = static_cast<float>(wp) - f;
      yl = xl * (1.0f - f) + bl[previous] * f;
      yr = xr * (1.0f - f) + br[previous] * f;
    } else {
      rp = static_cast<float>(wp) - sd;
      if (rp < 0.0f) rp += static_cast<float>(kSize);
      // As dsp::readInterpolated, the position shared by both lines.
      const float p = dsp::wrapPosition(rp, kSize);
      int k = static_cast<int>(p);
      if (k >= kSize) k = kSize - 1;
      const float f = p - static_cast<float>(k);
      int j = k + 1;
      if (j >= kSize) j -= kSize;
      yl = bl[k] * (1.0f - f) + bl[j] * f;
      yr = br[k] * (1.0f - f) + br[j] * f;
    }
    bl[wp] = dsp::cleanFeedback(xl + fb * yl);
    br[wp] = dsp::cleanFeedback(xr + fb * yr);
    s[2 * i] = m * (w * yl + (1.0f - w) * xl) + (1.0f - m) * xl;
    s[2 * i + 1] = m * (w * yr + (1.0f - w) * xr) + (1.0f - m) * xr;
  }
  writePosition = wp;
  smoothedDelay = sd;
  readPosition = rp;
  feedback = fb;
  wet = w;
  mix = m;
}

void VibroFlangeEffect::process(FloatBuffer& buffer) {
  const float a = amount();
  const double d = static_cast<double>(a) - 0.5;
  mixTarget = std::fabs(d) > 0.04 ? 1.0f : 0.0f;
  if (std::fabs(d) <= 0.04 && mix < 0.01f) {
    std::fill(left.begin(), left.end(), 0.0f);
    std::fill(right.begin(), right.end(), 0.0f);
    return;
  }

  const double u = 2.0 * d;
  if (std::fabs(u) < 0.05) {
    mixTarget = 0.0f;
  } else {
    int newDepth;
    float rate;
    if (u > 0.0) {
      const float uf = static_cast<float>(u);
      feedbackTarget = mapf(uf, 0.0f, 1.0f, 0.7f, 0.2f, true);
      wetTarget = 0.5f;
      newDepth = static_cast<int>(mapf(uf, 0.0f, 0.5f, 1.0f, 200.0f, true));
      rate = mapf(uf, 0.5f, 1.0f, 0.0f, 1.0f, true);
    } else {
      const float v = static_cast<float>(-u);
      feedbackTarget = 0.0f;
      wetTarget = 1.0f;
      newDepth = static_cast<int>(v < 0.2f ? mapf(v, 0.0f, 0.2f, 1.0f, 100.0f, true)
                                           : mapf(v, 0.2f, 1.0f, 100.0f, 40.0f, true));
      rate = mapf(v, 0.4f, 1.0f, 0.5f, 7.0f, true);
    }
    depth = newDepth;
    oscillator.frequency = rate;
    oscillator.setSampleRate(settings->sampleRate);
  }

  const size_t frames = buffer.size() / 2;
  float* s = buffer.data();
  for (size_t start = 0; start < frames; start += kChunk)
    run(s + 2 * start, std::min(kChunk, frames - start));
}
