// Cost of the pitch shifter: one analysis and resynthesis frame (the work
// that lands in a block containing a frame boundary), and whole 256-frame
// blocks of the effect.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/AudioSettings.h"
#include "engine/effects/PVocPitchShifter.h"
#include "engine/effects/PitchEffect.h"

static void BM_ShifterOneFrame(benchmark::State& state) {
  auto shifter = std::make_unique<PVocPitchShifter>();
  std::vector<float> x(512);
  for (size_t i = 0; i < x.size(); ++i) x[i] = std::sin(0.0628f * i);
  for (auto _ : state) {
    shifter->vox2PitchShift(1.5f, 512, 2048, 4, 44100, x.data(), x.data());
    benchmark::DoNotOptimize(x.data());
  }
}
BENCHMARK(BM_ShifterOneFrame);

static void BM_PitchEffectBlock(benchmark::State& state) {
  AudioSettings settings;
  auto fx = std::make_unique<PitchEffect>(settings, 1);
  settings.preset.scenes[0].values[1] = 1.0f;
  const int frames = static_cast<int>(state.range(0));
  FloatBuffer block(2 * frames);
  for (auto _ : state) {
    for (int i = 0; i < 2 * frames; ++i) block[i] = std::sin(0.0628f * i);
    fx->process(block);
    benchmark::DoNotOptimize(block.data());
  }
  state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_PitchEffectBlock)->Arg(256)->Arg(4096);

BENCHMARK_MAIN();
