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

}  // namespace

BENCHMARK_MAIN();
