#include "engine/effects/CutterEffect.h"

#include <algorithm>
#include <cmath>

#include "engine/AudioSettings.h"

CutterEffect::CutterEffect(AudioSettings& settings, int index) : ChainEffect(settings, index) {}

std::string CutterEffect::getName() { return "CUTTER"; }

float CutterEffect::barFrames() const {
  const float frames = (settings->sampleRate / (settings->tempo / 60.0f)) * 4.0f;
  return (frames > 0 && std::isfinite(frames)) ? frames : 0.0f;
}

void CutterEffect::tick(int step, int offset, bool) {
  const float bar = barFrames();
  barPhase = step * 0.0625 - (bar > 0 ? offset / static_cast<double>(bar) : 0.0);
}

void CutterEffect::process(FloatBuffer& buffer) {
  const float a = amount();
  const size_t frames = buffer.size() / 2;
  float* s = buffer.data();
  if (a <= 0) {
    if (gain < 1 && !buffer.empty()) {
      for (size_t f = 0; f < frames; ++f) {
        gain += 0.001f;
        if (gain > 1) {
          gain = 1;
          break;
        }
        s[2 * f] *= gain;
        s[2 * f + 1] *= gain;
      }
    }
    return;
  }
  cutsPerBar = cutTable[std::clamp(static_cast<int>(a * 5.99), 0, 5)];
  if (buffer.size() < 2) return;
  const float bar = barFrames();
  const double advance = bar > 0 ? 1.0 / bar : 0.0;
  for (size_t f = 0; f < frames; ++f) {
    // Position inside the current cut, 0..1. Floor, not truncation: before a
    // step-0 tick inside the block the phase is negative, and those frames
    // belong to the last cut of the previous bar.
    const double cuts = barPhase * cutsPerBar;
    const double x = cuts - std::floor(cuts);
    double target;
    if (x < 0.005) {
      const double t = x / 0.005;
      target = (3 - 2 * t) * t * t;
    } else if (x < 0.48) {
      target = 1;
    } else if (x < 0.55) {
      const double t = 1 - (x - 0.48) / 0.07;
      target = (3 - 2 * t) * t * t;
    } else {
      target = 0;
    }
    target = std::min(target, 1.0);
    gain = static_cast<float>(std::min(0.99 * gain + 0.01 * target, 1.0));
    s[2 * f] *= gain;
    s[2 * f + 1] *= gain;
    barPhase += advance;
    if (barPhase >= 1.0) barPhase -= 1.0;
  }
}
