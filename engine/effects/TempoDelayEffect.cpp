#include "engine/effects/TempoDelayEffect.h"

#include <algorithm>
#include <cmath>

#include "engine/AudioSettings.h"
#include "engine/effects/DspUtil.h"
#include "framework/core/Helpers.h"

using dsp::framesToInt;

TempoDelayEffect::TapLine::TapLine(AudioSettings& settings) : buffer(kLength), settings(&settings) {}

void TempoDelayEffect::TapLine::updateTaps() {
  constexpr int kLongest = kLength - 1;
  const float beat = settings->sampleRate / (settings->tempo / 60.0f);
  taps[0] = framesToInt(beat * 0.25f, kLongest);
  taps[1] = framesToInt(static_cast<float>(taps[0]) * 2.0f, kLongest);
  taps[2] = framesToInt(static_cast<float>(taps[0]) * 3.0f, kLongest);
  taps[3] = framesToInt(beat, kLongest);
  taps[4] = framesToInt(2.0f * beat, kLongest);
}

float TempoDelayEffect::TapLine::process(float x) {
  if (!std::isfinite(x)) x = 0;
  float* b = buffer.data();
  float sum = 0;
  for (int k = 0; k < kNumTaps; ++k) {
    gains[k] = 0.999f * gains[k] + 0.0009999871f * targets[k];
    int j = writePosition - taps[k];
    if (j < 0) j += kLength;
    sum += gains[k] * b[j];
  }
  const float y = x + 0.4f * sum;
  const float smoothed = static_cast<float>(0.99 * lastOutput + 0.01 * y);
  b[writePosition] = static_cast<float>(smoothed - 0.33 * y);
  lastOutput = y;
  if (++writePosition >= kLength) writePosition = 0;
  return y;
}

void TempoDelayEffect::TapLine::run(float* s, const float* mixes, size_t frames) {
  // The same arithmetic as process, with the taps, gains and positions held
  // in locals for the block.
  float* const b = buffer.data();
  float g[kNumTaps], t[kNumTaps];
  int d[kNumTaps];
  for (int k = 0; k < kNumTaps; ++k) {
    g[k] = gains[k];
    t[k] = targets[k];
    d[k] = taps[k];
  }
  int wp = writePosition;
  float last = lastOutput;
  for (size_t i = 0; i < frames; ++i) {
    const float mix = mixes[i];
    const float dry = s[2 * i];
    float x = dry * mix;
    if (!std::isfinite(x)) x = 0;
    float sum = 0;
    for (int k = 0; k < kNumTaps; ++k) {
      g[k] = 0.999f * g[k] + 0.0009999871f * t[k];
      int j = wp - d[k];
      if (j < 0) j += kLength;
      sum += g[k] * b[j];
    }
    const float y = x + 0.4f * sum;
    const float smoothed = static_cast<float>(0.99 * last + 0.01 * y);
    b[wp] = static_cast<float>(smoothed - 0.33 * y);
    last = y;
    if (++wp >= kLength) wp = 0;
    s[2 * i] = mix * y + (1 - mix) * dry;
  }
  for (int k = 0; k < kNumTaps; ++k) gains[k] = g[k];
  writePosition = wp;
  lastOutput = last;
}

void TempoDelayEffect::TapLine::clear() {
  buffer.clear();
  lastOutput = 0;  // else its echo of the old sound would enter the cleared line
}

TempoDelayEffect::TempoDelayEffect(AudioSettings& settings, int index)
    : ChainEffect(settings, index), left(settings), right(settings) {}

std::string TempoDelayEffect::getName() { return "TEMPO DELAY"; }

void TempoDelayEffect::tick(int, int, bool) {
  left.updateTaps();
  right.updateTaps();
}

void TempoDelayEffect::process(FloatBuffer& buffer) {
  const float a = amount();
  on = a > 0;
  if (a > 0 || mix > 0) {
    left.targets.fill(0.0f);
    right.targets.fill(0.0f);
    left.targets[std::clamp(static_cast<int>(a * 4.99f), 0, 4)] = 1;
    right.targets[std::clamp(static_cast<int>(clampf(a - 0.1f, 0, 1) * 4.99f), 0, 4)] = 1;
    const size_t frames = buffer.size() / 2;
    float* s = buffer.data();
    // The mix of each frame first, then each line through the chunk on its own.
    constexpr size_t kChunk = 256;
    float mixes[kChunk];
    for (size_t start = 0; start < frames; start += kChunk) {
      const size_t n = std::min(kChunk, frames - start);
      for (size_t f = 0; f < n; ++f) {
        if (a <= 0) {
          if (mix > 0) mix = std::max(0.0f, mix - 0.01f);
          if (mix <= 0) fadedOut = true;
        } else {
          mix = std::min(1.0f, mix + 0.01f);
        }
        mixes[f] = mix;
      }
      left.run(s + 2 * start, mixes, n);
      right.run(s + 2 * start + 1, mixes, n);
    }
  } else if (fadedOut) {
    left.clear();
    right.clear();
    fadedOut = false;
  }
}
