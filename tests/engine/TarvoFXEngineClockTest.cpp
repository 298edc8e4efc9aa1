// The tempo-synchronised effects through the engine's own clock: the host's
// beat position, advanced block by block in floating point as hosts do, must
// place every step on the same frame whatever the block size.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/TarvoFXEngine.h"

namespace {

constexpr int kCutter = 8;

struct ClockRun {
  double tempo;
  double rate;
  float amount;
};

// A 0.5 sine through the engine with only CUTTER on, in blocks of
// `blockFrames`; the beat position is accumulated per block from the tempo.
std::vector<float> renderCutter(const ClockRun& run, size_t blockFrames, size_t totalFrames) {
  TarvoFXEngine engine;
  engine.tempo = run.tempo;
  engine.sampleRate = run.rate;
  engine.playing = true;
  engine.settings.preset.scenes[0].volume = 0.857f;
  for (int i = 0; i < 16; ++i)
    engine.settings.preset.scenes[0].values[i] = engine.fx.effects[static_cast<size_t>(i)]->restValue();
  engine.settings.preset.scenes[0].values[kCutter] = run.amount;

  std::vector<float> out;
  out.reserve(totalFrames * 2);
  FloatBuffer in, result;
  double beat = 0;
  for (size_t pos = 0; pos < totalFrames; pos += blockFrames) {
    const size_t n = std::min(blockFrames, totalFrames - pos);
    in.resize(n * 2);
    for (size_t f = 0; f < n; ++f) {
      const double t = static_cast<double>(pos + f) / run.rate;
      in[2 * f] = in[2 * f + 1] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 441.0 * t));
    }
    result.assign(in.size(), 0.0f);
    engine.beatPosition = beat;
    engine.process(in, result, 2);
    beat += static_cast<double>(n) * run.tempo / 60.0 / run.rate;
    out.insert(out.end(), result.begin(), result.end());
  }
  return out;
}

class CutterOnEngineClock : public ::testing::TestWithParam<ClockRun> {};

TEST_P(CutterOnEngineClock, BlockSizeDoesNotChangeTheOutput) {
  const ClockRun run = GetParam();
  const size_t total = static_cast<size_t>(run.rate * 2.5);  // more than a bar
  const std::vector<float> reference = renderCutter(run, 1, total);
  for (size_t block : {64u, 256u, 1000u, 4096u}) {
    const std::vector<float> out = renderCutter(run, block, total);
    ASSERT_EQ(out.size(), reference.size());
    double worst = 0;
    size_t at = 0;
    for (size_t i = 0; i < out.size(); ++i) {
      const double d = std::fabs(static_cast<double>(out[i]) - reference[i]);
      if (d > worst) {
        worst = d;
        at = i / 2;
      }
    }
    EXPECT_LE(worst, 1e-6) << "blocks of " << block << ", worst at frame " << at;
  }
}

INSTANTIATE_TEST_SUITE_P(TempoAndRate, CutterOnEngineClock,
                         ::testing::Values(ClockRun{120, 48000, 1.0f}, ClockRun{120, 48000, 0.5f},
                                           ClockRun{97, 44100, 1.0f}, ClockRun{97, 44100, 0.3f}));

}  // namespace
