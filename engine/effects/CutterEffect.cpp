#include "engine/effects/CutterEffect.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/AudioSettings.h"

CutterEffect::CutterEffect(AudioSettings& settings, int index) : ChainEffect(settings, index) {}

std::string CutterEffect::getName() { return "CUTTER"; }

float CutterEffect::barFrames() const {
  const float frames = (settings->sampleRate / (settings->tempo / 60.0f)) * 4.0f;
  return (frames > 0 && std::isfinite(frames)) ? frames : 0.0f;
}

void CutterEffect::tick(int step, int offset, bool) {
  // The bar position is set on the step's own frame, inside process: the
  // frames before it go on with the pattern they belong to, so the output
  // is the same whether the step falls at the start of a block or inside one.
  tickStep = step;
  tickOffset = std::max(offset, 0);
}

void CutterEffect::process(FloatBuffer& buffer) {
  const float a = amount();
  const size_t frames = buffer.size() / 2;
  float* s = buffer.data();
  if (a <= 0) {
    // The pattern runs on while the effect rests, ticks included, so that
    // switched on it cuts in step with the bar, whatever the block size.
    const float bar = barFrames();
    const double advance = bar > 0 ? 1.0 / bar : 0.0;
    size_t from = 0;
    if (tickOffset >= 0) {
      if (static_cast<size_t>(tickOffset) < frames) {
        barPhase = tickStep * 0.0625;
        from = static_cast<size_t>(tickOffset);
        tickOffset = -1;
      } else {
        tickOffset -= static_cast<int>(frames);
      }
    }
    barPhase += static_cast<double>(frames - from) * advance;
    barPhase -= std::floor(barPhase);
    if (gain < 1 && !buffer.empty()) {
      float g = gain;
      for (size_t f = 0; f < frames; ++f) {
        g += 0.001f;
        if (g > 1) {
          g = 1;
          break;
        }
        s[2 * f] *= g;
        s[2 * f + 1] *= g;
      }
      gain = g;
    }
    return;
  }
  cutsPerBar = cutTable[std::clamp(static_cast<int>(a * 5.99), 0, 5)];
  if (buffer.size() < 2) return;
  const float bar = barFrames();
  const double advance = bar > 0 ? 1.0 / bar : 0.0;
  const size_t tickFrame = tickOffset >= 0 ? static_cast<size_t>(tickOffset) : SIZE_MAX;
  if (tickOffset >= 0)
    tickOffset = tickFrame < frames ? -1 : static_cast<int>(tickFrame - frames);
  // Locals for the loop: a store into the buffer could otherwise be taken
  // to change the gain, which would then go through memory on every frame.
  double phase = barPhase;
  float g = gain;
  const double cutsPerBarD = cutsPerBar;
  for (size_t f = 0; f < frames; ++f) {
    if (f == tickFrame) phase = tickStep * 0.0625;
    // Position inside the current cut, 0..1 (floor: a phase set while the
    // effect was off can be negative, and belongs to the previous bar).
    const double cuts = phase * cutsPerBarD;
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
    g = static_cast<float>(std::min(0.99 * g + 0.01 * target, 1.0));
    s[2 * f] *= g;
    s[2 * f + 1] *= g;
    phase += advance;
    if (phase >= 1.0) phase -= 1.0;
  }
  barPhase = phase;
  gain = g;
}

void CutterEffect::reset() {
  const CutterEffect fresh(*settings, index);
  *this = fresh;
}
