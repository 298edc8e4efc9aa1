#include "engine/effects/VinylEffect.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/effects/FastMath.h"
#include "framework/core/Helpers.h"

namespace {
// Below this the fade to 0 ends: a plain geometric fade would settle on a
// denormal number and never reach 0, keeping the effect in the signal.
constexpr float kMixFloor = 1e-6f;
// Detector floor: keeps the level in dB finite for a zero envelope.
constexpr float kEnvelopeFloor = 1e-30f;
constexpr float kLargest = 3.4028234663852886e38f;
// One step of the mix's glide toward the amount (in double, stored as float).
float nextMix(float mix, float a) { return static_cast<float>(0.99 * mix + 0.01 * a); }
}  // namespace

VinylEffect::VinylEffect(AudioSettings& settings, int index)
    : ChainEffect(settings, index), random(0x2545f491u + static_cast<unsigned>(index)) {}

std::string VinylEffect::getName() { return "COMPRESSOR"; }

void VinylEffect::updateParameters() {
  // Functions of the mix alone: once the mix has settled they stay put.
  if (mix == paramsMix) return;
  core.threshold = -30.0f * easeCubic(mix);
  core.ratio = 9.0f * easeCubic(easeCubic(mix)) + 1.0f;
  core.makeUp = 20.0f * mix * mix;
  core.slope = 1.0f - 1.0f / core.ratio;
  paramsMix = mix;
}

void VinylEffect::process(FloatBuffer& buffer) {
  const float a = amount();
  if (a <= 0.0f && mix <= 0.0f) return;
  const float noiseAmplitude = static_cast<float>(a * 0.00001 * a);
  // The noise is uniform in -na..na, never na itself.
  const float lo = -noiseAmplitude, hi = noiseAmplitude;
  const float span = hi - lo;
  // The largest value below hi (a draw may round up to hi itself); no limit
  // when the range is empty.
  const float noiseLimit = hi > lo ? std::nextafter(hi, lo) : INFINITY;

  // Per chunk, in passes, so that the work that runs from frame to frame (the
  // mix while it glides, the noise filters and the detector envelope, then the
  // follower and the gain reduction) stays in short loops and the maths on
  // values of single frames (the levels in dB, the output gains and the
  // limiter) runs over whole arrays, where it vectorises.
  float lks[kChunk], rks[kChunk], levels[kChunk];
  float thresholds[kChunk], slopes[kChunk], makeUps[kChunk], ks[kChunk];
  float noiseStates[2 * kChunk], noise[2 * kChunk];

  const size_t frames = buffer.size() / 2;
  float* s = buffer.data();
  for (size_t start = 0; start < frames; start += kChunk) {
    const size_t n = std::min(kChunk, frames - start);
    float* chunk = s + 2 * start;
    bool faded = false;
    size_t m = n;  // frames of the chunk to process

    // The mix and what follows from it. Once the glide has settled on a value
    // that the next step keeps, it holds for the chunk.
    if (nextMix(mix, a) == mix && !(a <= 0.0f && mix < kMixFloor)) {
      updateParameters();
      std::fill_n(ks, n, 1.0f + mix);
      std::fill_n(thresholds, n, core.threshold);
      std::fill_n(slopes, n, core.slope);
      std::fill_n(makeUps, n, core.makeUp);
    } else {
      for (size_t i = 0; i < n; ++i) {
        mix = nextMix(mix, a);
        if (a <= 0.0f && mix < kMixFloor) {
          mix = 0.0f;
          faded = true;  // this frame and the rest of the block stay as they are
          m = i;
          break;
        }
        updateParameters();
        ks[i] = 1.0f + mix;
        thresholds[i] = core.threshold;
        slopes[i] = core.slope;
        makeUps[i] = core.makeUp;
      }
    }

    // The noise, the boost and the detector envelope. The plain pass leaves
    // out the care for tiny noise states (flushed to 0) and non-finite frames
    // (which leave the envelope as it was), which would sit on the paths from
    // frame to frame; when the chunk turns out to need either, it runs again
    // with that care from the same state.
    // Two random values per frame, left then right: those drawn ahead while
    // the previous chunk ran its follower, then any more that are needed.
    const size_t draws = 2 * m;
    for (size_t i = drawnCount; i < draws; ++i) drawn[i] = random.next();
    drawnCount = std::max(drawnCount, draws);
    for (size_t i = 0; i < draws; ++i) {
      const float u = static_cast<float>(static_cast<std::int32_t>(drawn[i] >> 8));
      noise[i] = std::min(lo + u * (1.0f / 16777216.0f) * span, noiseLimit);
    }
    std::copy(drawn + draws, drawn + drawnCount, drawn);
    drawnCount -= draws;

    const float noiseLeftBefore = noiseLeft, noiseRightBefore = noiseRight;
    const float envelopeBefore = core.envelope;
    const float ec = core.envelopeCoefficient, ecRest = 1.0f - core.envelopeCoefficient;
    bool plain = true;
    {
      float nl = noiseLeft, nr = noiseRight, env = core.envelope;
      for (size_t i = 0; i < m; ++i) {
        const float rl = noise[2 * i], rr = noise[2 * i + 1];
        nl = 0.9f * nl + 0.1f * rl;
        nr = 0.9f * nr + 0.1f * rr;
        noiseStates[2 * i] = nl;
        noiseStates[2 * i + 1] = nr;
        const float k = ks[i];
        const float lk = k * (chunk[2 * i] + (rl - nl));
        const float rk = k * (chunk[2 * i + 1] + (rr - nr));
        lks[i] = lk;
        rks[i] = rk;
        const float x = std::fabs(std::max(lk, rk) + 0.00001f);
        env = x * ecRest + env * ec;
        levels[i] = std::max(env, kEnvelopeFloor);
      }
      // Counted without jumps, so that the checks vectorise.
      int tiny = 0, huge = 0;
      for (size_t i = 0; i < 2 * m; ++i) {
        const float v = std::fabs(noiseStates[i]);
        tiny += (v < 1e-20f) & (v != 0.0f);
      }
      for (size_t i = 0; i < m; ++i) {
        const int left = !(std::fabs(lks[i]) <= kLargest), right = !(std::fabs(rks[i]) <= kLargest);
        huge += left | right;
      }
      plain = tiny == 0 && huge == 0;
      noiseLeft = nl;
      noiseRight = nr;
      core.envelope = env;
    }
    if (!plain) {
      noiseLeft = noiseLeftBefore;
      noiseRight = noiseRightBefore;
      core.envelope = envelopeBefore;
      for (size_t i = 0; i < m; ++i) {
        // High-passed noise: the difference between white noise and its
        // low-pass. In float: the noise is at most 1e-5 of full scale, so its
        // rounding lies some 200 dB below the signal.
        const float rl = noise[2 * i], rr = noise[2 * i + 1];
        noiseLeft = dsp::flushTiny(0.9f * noiseLeft + 0.1f * rl);
        const float l = chunk[2 * i] + (rl - noiseLeft);
        noiseRight = dsp::flushTiny(0.9f * noiseRight + 0.1f * rr);
        const float r = chunk[2 * i + 1] + (rr - noiseRight);

        const float k = ks[i];
        const float lk = k * l;
        const float rk = k * r;
        lks[i] = lk;
        rks[i] = rk;

        // A non-finite frame leaves the detector as it was.
        const float x = std::fabs(std::max(lk, rk) + 0.00001f);
        const float e = x * ecRest + core.envelope * ec;
        core.envelope = std::isfinite(x) ? e : core.envelope;
        levels[i] = std::max(core.envelope, kEnvelopeFloor);
      }
    }

    // The levels are at least the floor and finite.
    for (size_t i = 0; i < m; ++i) levels[i] = 20.0f * fastmath::log10Normal(levels[i]);

    const float attack = core.attackCoefficient, release = core.releaseCoefficient;
    float follower = core.follower, reduction = core.reduction, smoothed = core.smoothedReduction;
    // The follower runs from frame to frame and leaves the processor idle
    // between its steps: the random values of the next chunk are drawn
    // meanwhile (the generator, too, runs from value to value).
    const size_t aheadFrames = std::min(m, (kDrawn - drawnCount) / 2);
    std::uint32_t* const next = drawn + drawnCount;
    dsp::Random generator = random;  // a local copy stays in a register
    for (size_t i = 0; i < m; ++i) {
      if (i < aheadFrames) {
        next[2 * i] = generator.next();
        next[2 * i + 1] = generator.next();
      }
      const float level = levels[i];
      // Both candidates, then the choice: the comparison runs beside the
      // arithmetic instead of before it.
      const float d = follower - level;
      const float up = level + attack * d;
      const float down = level + release * d;
      follower = d < 0.0f ? up : down;
      reduction = std::min(0.0f, (thresholds[i] - follower) * slopes[i]);
      smoothed = dsp::flushTiny((smoothed + reduction) * 0.5f);
      levels[i] = makeUps[i] + smoothed;  // now the output gain in dB
    }
    random = generator;
    drawnCount += 2 * aheadFrames;
    core.follower = follower;
    core.reduction = reduction;
    core.smoothedReduction = smoothed;

    for (size_t i = 0; i < m; ++i) {
      const float g = fastmath::exp10f(levels[i] / 20.0f);
      chunk[2 * i] = fastmath::tanhRational(lks[i] * g);
      chunk[2 * i + 1] = fastmath::tanhRational(rks[i] * g);
    }
    if (faded) return;
  }
}

void VinylEffect::reset() {
  const VinylEffect fresh(*settings, index);
  *this = fresh;
}
