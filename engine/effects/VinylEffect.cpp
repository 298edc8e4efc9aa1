#include "engine/effects/VinylEffect.h"

#include <algorithm>
#include <cmath>

#include "framework/core/Helpers.h"

namespace {
// Below this the fade to 0 ends: a plain geometric fade would settle on a
// denormal number and never reach 0, keeping the effect in the signal.
constexpr float kMixFloor = 1e-6f;
// Detector floor: keeps the level in dB finite for a zero envelope.
constexpr float kEnvelopeFloor = 1e-30f;
}  // namespace

VinylEffect::VinylEffect(AudioSettings& settings, int index)
    : ChainEffect(settings, index), random(0x2545f491u + static_cast<unsigned>(index)) {}

std::string VinylEffect::getName() { return "COMPRESSOR"; }

void VinylEffect::process(FloatBuffer& buffer) {
  const float a = amount();
  if (a <= 0.0f && mix <= 0.0f) return;
  const float noiseAmplitude = static_cast<float>(a * 0.00001 * a);

  const size_t frames = buffer.size() / 2;
  float* s = buffer.data();
  for (size_t i = 0; i < frames; ++i, s += 2) {
    mix = static_cast<float>(0.99 * mix + 0.01 * a);
    if (a <= 0.0f && mix < kMixFloor) {
      mix = 0.0f;
      return;
    }
    const float k = 1.0f + mix;
    // Functions of the mix alone: once the mix has settled they stay put.
    if (mix != paramsMix) {
      core.threshold = -30.0f * easeCubic(mix);
      core.ratio = 9.0f * easeCubic(easeCubic(mix)) + 1.0f;
      core.makeUp = 20.0f * mix * mix;
      core.slope = 1.0f - 1.0f / core.ratio;
      paramsMix = mix;
    }

    // High-passed noise: the difference between white noise and its low-pass.
    const float rl = random.uniform(-noiseAmplitude, noiseAmplitude);
    noiseLeft = dsp::flushTiny(static_cast<float>(0.9 * noiseLeft + 0.1 * rl));
    const float l = s[0] + (rl - noiseLeft);
    const float rr = random.uniform(-noiseAmplitude, noiseAmplitude);
    noiseRight = dsp::flushTiny(static_cast<float>(0.9 * noiseRight + 0.1 * rr));
    const float r = s[1] + (rr - noiseRight);

    const float lk = k * l;
    const float rk = k * r;

    // A non-finite frame leaves the detector as it was.
    const float x = std::fabs(std::max(lk, rk) + 0.00001f);
    if (std::isfinite(x))
      core.envelope = x * (1.0f - core.envelopeCoefficient) + core.envelope * core.envelopeCoefficient;
    const float level = rms2db(std::max(core.envelope, kEnvelopeFloor));

    const float c = core.follower < level ? core.attackCoefficient : core.releaseCoefficient;
    core.follower = level + c * (core.follower - level);
    core.reduction = std::min(0.0f, (core.threshold - core.follower) * core.slope);
    core.smoothedReduction = dsp::flushTiny((core.smoothedReduction + core.reduction) * 0.5f);

    const float g = db2rms(core.makeUp + core.smoothedReduction);
    s[0] = std::tanh(lk * g);
    s[1] = std::tanh(rk * g);
  }
}
