// Cost of the effects engine per audio block (thread CPU time) at 48 kHz
// stereo, and at 192 kHz in 64-frame blocks, tempo 120 with
// the beat advancing every block, in three phases of at least 20 s of audio:
//   on      every effect fully on (PITCH and VIBROFLANGE at 1, FILTER at 0.25)
//           on noise at -12 dBFS plus a sine;
//   rest    after 2 s fully on, every effect back at its rest value, the fades
//           included in the timing;
//   silence every effect on, fed digital silence after 2 s of sound (decaying
//           tails expose denormal stalls).
// Each block is timed on its own: the Time column is the mean per block (the
// CPU column covers the whole phase), and the counters give mean, p99 and
// maximum in microseconds and the real-time factor, the block's duration
// (5,333 us for 256 frames) over the mean time per block.
// A second set measures each effect alone, fully on, per 256-frame block:
// block_us, and budget_pct, its share of the 5,333 us.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <memory>
#include <numbers>
#include <vector>

#include "bench/BenchSignal.h"
#include "bench/EffectAlone.h"
#include "engine/AudioSettings.h"
#include "engine/TarvoFXEngine.h"
#include "engine/effects/FXChain.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace {

using benchsignal::kRate;
using benchsignal::kTempo;
using benchsignal::testSignal;
constexpr double kPhaseSeconds = 20.0;
constexpr double kLeadInSeconds = 2.0;

enum Phase { kAllOn = 0, kBackToRest = 1, kSilence = 2 };

// Thread CPU time in seconds: time the scheduler gives other processes on a
// loaded machine does not count.
double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}


void setAmounts(TFXPreset& preset, bool on) {
  for (int k = 0; k < 8; ++k) {
    for (int i = 0; i < 16; ++i) preset.scenes[k].values[i] = on ? 1.0f : TFXScene().values[i];
    if (on) preset.scenes[k].values[7] = 0.25f;  // FILTER
  }
}

// Feeds the engine block after block from the looping test signal.
class Feeder {
 public:
  Feeder(TarvoFXEngine& engine, int frames, double rate)
      : engine(engine), frames(frames), rate(rate), in(static_cast<size_t>(frames) * 2), out(in.size()) {}

  void block(bool silent) {
    const std::vector<float>& signal = testSignal();
    for (size_t i = 0; i < in.size(); ++i) {
      in[i] = silent ? 0.0f : signal[cursor];
      cursor = (cursor + 1) % signal.size();
    }
    engine.beatPosition = beat;
    engine.process(in, out, 2);
    beat += frames * kTempo / 60.0 / rate;
  }

  TarvoFXEngine& engine;
  int frames;
  double rate;
  FloatBuffer in, out;
  size_t cursor = 0;
  double beat = 0;
};

void BM_EnginePhase(benchmark::State& state) {
  const Phase phase = static_cast<Phase>(state.range(0));
  const int frames = static_cast<int>(state.range(1));
  const double rate = state.range(2) > 0 ? static_cast<double>(state.range(2)) : kRate;
  TarvoFXEngine engine;
  engine.tempo = kTempo;
  engine.sampleRate = rate;
  engine.playing = true;
  engine.settings.preset.scenes[0].volume = 0.857f;
  setAmounts(engine.settings.preset, true);
  Feeder feeder(engine, frames, rate);
  testSignal();  // built before any block is timed

  if (phase != kAllOn) {
    const long leadIn = static_cast<long>(std::ceil(kLeadInSeconds * rate / frames));
    for (long b = 0; b < leadIn; ++b) feeder.block(false);
    if (phase == kBackToRest) setAmounts(engine.settings.preset, false);
  }

  // One benchmark iteration is the whole phase; every block is timed alone.
  const size_t blocks = static_cast<size_t>(std::ceil(kPhaseSeconds * rate / frames));
  std::vector<double> micros;
  micros.reserve(blocks);
  for (auto _ : state) {
    micros.clear();
    double total = 0;
    for (size_t b = 0; b < blocks; ++b) {
      const double start = threadSeconds();
      feeder.block(phase == kSilence);
      const double seconds = threadSeconds() - start;
      total += seconds;
      micros.push_back(seconds * 1e6);
    }
    state.SetIterationTime(total / static_cast<double>(blocks));  // Time column: mean per block
  }
  benchmark::DoNotOptimize(feeder.out.data());

  std::vector<double> sorted = micros;
  std::sort(sorted.begin(), sorted.end());
  double sum = 0;
  for (double m : micros) sum += m;
  const double mean = sum / static_cast<double>(micros.size());
  const size_t p99 = std::min(sorted.size() - 1,
                              static_cast<size_t>(std::ceil(0.99 * sorted.size())) - 1);
  const double budget = frames / rate * 1e6;
  state.counters["mean_us"] = mean;
  state.counters["p99_us"] = sorted[p99];
  state.counters["max_us"] = sorted.back();
  state.counters["budget_us"] = budget;
  state.counters["rt_factor"] = budget / mean;
  state.counters["audio_s"] = static_cast<double>(micros.size()) * frames / rate;
  static const char* names[] = {"all effects on", "back to rest (fades included)",
                                "silence, all effects on"};
  state.SetLabel(names[phase]);
}

void phaseArgs(benchmark::internal::Benchmark* b, Phase phase) {
  for (int frames : {256, 64, 1024}) b->Args({phase, frames, 48000});
  b->Args({phase, 64, 192000});
}

// Flush-to-zero and denormals-are-zero, as the engine sets them for a block.
struct FlushDenormals {
#if defined(__x86_64__) || defined(__i386__)
  FlushDenormals() : saved(_mm_getcsr()) { _mm_setcsr(saved | 0x8040u); }
  ~FlushDenormals() { _mm_setcsr(saved); }
  unsigned saved;
#endif
};

// One effect alone, fully on, fed 256-frame blocks of the test signal with
// the sixteenth clock ticking as the engine would.
void BM_Effect(benchmark::State& state) {
  const int number = static_cast<int>(state.range(0));
  const int frames = benchsignal::EffectAlone::kFrames;
  benchsignal::EffectAlone alone(number);
  alone.setAmount(1.0f);
  state.SetLabel(alone.effect.getName());

  FlushDenormals flush;
  const std::vector<float>& signal = testSignal();
  FloatBuffer& buffer = alone.buffer;
  size_t cursor = 0;
  const double start = threadSeconds();
  for (auto _ : state) {
    std::copy(signal.begin() + static_cast<long>(cursor),
              signal.begin() + static_cast<long>(cursor + buffer.size()), buffer.begin());
    cursor = (cursor + buffer.size()) % (signal.size() - buffer.size());
    alone.clock(frames);
    alone.effect.process(buffer);
    benchmark::DoNotOptimize(buffer.data());
  }
  const double elapsed = threadSeconds() - start;
  const double perBlock = elapsed / static_cast<double>(state.iterations()) * 1e6;
  state.counters["block_us"] = perBlock;
  state.counters["budget_pct"] = 100.0 * perBlock / (frames / kRate * 1e6);
}

}  // namespace

BENCHMARK(BM_EnginePhase)
    ->Apply([](benchmark::internal::Benchmark* b) { phaseArgs(b, kAllOn); })
    ->ArgNames({"phase", "frames", "rate"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnginePhase)
    ->Apply([](benchmark::internal::Benchmark* b) { phaseArgs(b, kBackToRest); })
    ->ArgNames({"phase", "frames", "rate"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnginePhase)
    ->Apply([](benchmark::internal::Benchmark* b) { phaseArgs(b, kSilence); })
    ->ArgNames({"phase", "frames", "rate"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Effect)->DenseRange(0, 15)->ArgName("effect")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
