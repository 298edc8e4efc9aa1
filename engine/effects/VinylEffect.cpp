#include "engine/effects/VinylEffect.h"

#include <algorithm>
#include <cmath>

#include "engine/effects/FastMath.h"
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

  // Per frame, in three passes over a chunk so that the calls to the maths
  // library, which depend on no earlier frame, can overlap: first the mix,
  // the noise, the input gain and the detector envelope; then the levels in
  // dB; then the follower and the gain reduction, which run from frame to
  // frame; then the output gains and the limiter.
  constexpr size_t kChunk = 64;
  float lks[kChunk], rks[kChunk], levels[kChunk];
  float thresholds[kChunk], slopes[kChunk], makeUps[kChunk];

  const size_t frames = buffer.size() / 2;
  float* s = buffer.data();
  for (size_t start = 0; start < frames; start += kChunk) {
    const size_t n = std::min(kChunk, frames - start);
    float* chunk = s + 2 * start;
    bool faded = false;
    size_t m = 0;  // frames of the chunk to process
    for (; m < n; ++m) {
      mix = static_cast<float>(0.99 * mix + 0.01 * a);
      if (a <= 0.0f && mix < kMixFloor) {
        mix = 0.0f;
        faded = true;  // this frame and the rest of the block stay as they are
        break;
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
      thresholds[m] = core.threshold;
      slopes[m] = core.slope;
      makeUps[m] = core.makeUp;

      // High-passed noise: the difference between white noise and its low-pass.
      // In float: the noise is at most 1e-5 of full scale, so its rounding
      // lies some 200 dB below the signal.
      const float rl = random.uniformFloat(-noiseAmplitude, noiseAmplitude);
      noiseLeft = dsp::flushTiny(0.9f * noiseLeft + 0.1f * rl);
      const float l = chunk[2 * m] + (rl - noiseLeft);
      const float rr = random.uniformFloat(-noiseAmplitude, noiseAmplitude);
      noiseRight = dsp::flushTiny(0.9f * noiseRight + 0.1f * rr);
      const float r = chunk[2 * m + 1] + (rr - noiseRight);

      const float lk = k * l;
      const float rk = k * r;
      lks[m] = lk;
      rks[m] = rk;

      // A non-finite frame leaves the detector as it was.
      const float x = std::fabs(std::max(lk, rk) + 0.00001f);
      if (std::isfinite(x))
        core.envelope =
            x * (1.0f - core.envelopeCoefficient) + core.envelope * core.envelopeCoefficient;
      levels[m] = std::max(core.envelope, kEnvelopeFloor);
    }

    for (size_t i = 0; i < m; ++i) levels[i] = 20.0f * fastmath::log10f(levels[i]);

    for (size_t i = 0; i < m; ++i) {
      const float level = levels[i];
      const float c = core.follower < level ? core.attackCoefficient : core.releaseCoefficient;
      core.follower = level + c * (core.follower - level);
      core.reduction = std::min(0.0f, (thresholds[i] - core.follower) * slopes[i]);
      core.smoothedReduction = dsp::flushTiny((core.smoothedReduction + core.reduction) * 0.5f);
      levels[i] = makeUps[i] + core.smoothedReduction;  // now the output gain in dB
    }

    for (size_t i = 0; i < m; ++i) {
      const float g = fastmath::exp10f(levels[i] / 20.0f);
      chunk[2 * i] = fastmath::tanhf(lks[i] * g);
      chunk[2 * i + 1] = fastmath::tanhf(rks[i] * g);
    }
    if (faded) return;
  }
}
