// Cost of the pitch shifter: one analysis and resynthesis frame (the work
// that lands in a block containing a frame boundary), whole 256-frame
// blocks of the effect, and the whole engine with every effect on, each
// block timed alone so that the blocks carrying a frame (every other one at
// 48 kHz / 256 frames, every eighth at 192 kHz / 64) show apart.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSignal.h"
#include "engine/AudioSettings.h"
#include "engine/TarvoFXEngine.h"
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

namespace {

double threadMicros() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) * 1e-3;
}

}  // namespace

// All sixteen effects on (FILTER at 0.25) at rate / frames: 2 s of lead-in,
// then 20 s of blocks, each timed alone in thread CPU time. Counters in
// microseconds: mean and p99 of all blocks, and the mean of the blocks at
// each position in the eight-block cycle (at 48 kHz / 256 the frame falls
// in every other block, so even and odd positions differ by its cost).
static void BM_EngineAllOnBlocks(benchmark::State& state) {
  const double rate = static_cast<double>(state.range(0));
  const int frames = static_cast<int>(state.range(1));
  const std::vector<float>& signal = benchsignal::testSignal();
  for (auto _ : state) {
    TarvoFXEngine engine;
    engine.tempo = benchsignal::kTempo;
    engine.sampleRate = rate;
    engine.playing = true;
    TFXPreset& preset = engine.settings.preset;
    preset.scenes[0].volume = 0.857f;
    for (int k = 0; k < 9; ++k)
      for (int i = 0; i < 16; ++i) preset.scenes[k].values[i] = i == 7 ? 0.25f : 1.0f;
    FloatBuffer in(static_cast<size_t>(frames) * 2), out(in.size());
    size_t cursor = 0;
    double beat = 0;
    const long leadIn = static_cast<long>(2.0 * rate / frames);
    const long blocks = static_cast<long>(20.0 * rate / frames);
    std::vector<double> micros;
    micros.reserve(static_cast<size_t>(blocks));
    for (long b = 0; b < leadIn + blocks; ++b) {
      for (size_t i = 0; i < in.size(); ++i) {
        in[i] = signal[cursor];
        cursor = (cursor + 1) % signal.size();
      }
      engine.beatPosition = beat;
      const double t0 = threadMicros();
      engine.process(in, out, 2);
      const double t1 = threadMicros();
      beat += frames * benchsignal::kTempo / 60.0 / rate;
      if (b >= leadIn) micros.push_back(t1 - t0);
    }
    double sum = 0;
    double cycle[8] = {};
    for (size_t b = 0; b < micros.size(); ++b) {
      sum += micros[b];
      cycle[b % 8] += micros[b];
    }
    const double perPosition = static_cast<double>(micros.size()) / 8.0;
    state.counters["mean_us"] = sum / static_cast<double>(micros.size());
    for (int c = 0; c < 8; ++c) state.counters["pos" + std::to_string(c) + "_us"] = cycle[c] / perPosition;
    std::sort(micros.begin(), micros.end());
    state.counters["p99_us"] = micros[static_cast<size_t>(0.99 * static_cast<double>(micros.size()))];
  }
}
BENCHMARK(BM_EngineAllOnBlocks)->Args({48000, 256})->Args({192000, 64})->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
