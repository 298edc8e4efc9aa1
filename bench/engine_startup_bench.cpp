// Cost of making (and destroying) the effects engine, as a program that
// renders one file pays it at start-up: process CPU time per engine, with
// the delay lines' memory fresh from the system each time (large blocks are
// mapped and unmapped by the allocator, so every iteration faults its pages
// in again).

#include <benchmark/benchmark.h>

#include <memory>

#include "engine/TarvoFXEngine.h"

namespace {

void BM_EngineConstruct(benchmark::State& state) {
  for (auto _ : state) {
    auto engine = std::make_unique<TarvoFXEngine>();
    benchmark::DoNotOptimize(engine.get());
  }
}
BENCHMARK(BM_EngineConstruct)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// What a host's activation costs an engine that has played, on the main
// thread: the reset to a new engine's state (every line and recording
// written with zeros), then the warm-up.
void BM_EngineActivate(benchmark::State& state) {
  TarvoFXEngine engine;
  for (int i = 0; i < 16; ++i) engine.settings.preset.scenes[0].values[i] = i == 7 ? 0.25f : 1.0f;
  engine.tempo = 120;
  engine.sampleRate = 48000;
  engine.playing = true;
  FloatBuffer in(2 * 1024), out(2 * 1024);
  for (size_t i = 0; i < in.size(); ++i) in[i] = 0.2f * static_cast<float>(i % 97) / 97.0f - 0.1f;
  for (int block = 0; block < 300; ++block) {
    engine.beatPosition = block * 1024 / 24000.0;
    engine.process(in, out, 2);
  }
  for (auto _ : state) {
    engine.reset();
    engine.prepareToPlay();
  }
}
BENCHMARK(BM_EngineActivate)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
