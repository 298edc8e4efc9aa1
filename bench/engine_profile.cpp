// A small driver for instruction-count profiling (callgrind) and for checking
// that an optimisation leaves the sound bit for bit as it was.
//
//   engine_profile [blocks]          all effects fully on, as engine_bench's
//                                    "on" phase: `blocks` 256-frame blocks
//                                    (default 3750, 20 s) from construction.
//   engine_profile --effect N [blocks]  effect N alone, fully on, after 400
//                                    blocks of lead-in (as engine_bench's
//                                    per-effect set).
// The counted blocks run inside profileBlocks, so `valgrind --tool=callgrind
// --toggle-collect='*profileBlocks*'` counts them alone.
//   engine_profile --cpu-time [blocks]  the same blocks as the first form,
//                                    each timed in the thread's CPU time
//                                    (preemption on a loaded machine does not
//                                    count); prints mean, p99 and maximum in
//                                    microseconds.
//   engine_profile --figures [runs]  the budget figures in thread CPU time:
//                                    all effects on at 48 kHz / 256 frames
//                                    and at 192 kHz / 64 frames (mean, p99,
//                                    and p99m: the p99 of each block's least
//                                    time over five identical renders), the
//                                    p99 over the mean of constant work as
//                                    long as an all-on block (on_floor: what
//                                    the machine alone gives), the engine at
//                                    rest on its Init preset,
//                                    and each effect alone fully on (mean per
//                                    256-frame block); `runs` repetitions,
//                                    one line of figures per run.
//   engine_profile --rest [blocks]   the Init preset at rest (default 100000
//                                    blocks), for profiling.
//   engine_profile --rest-start      the figure at rest taken in the first
//                                    seconds after start instead.
//   engine_profile --hash            renders a fixed script (every effect
//                                    swept through its range, switched on and
//                                    off, mono and stereo blocks of several
//                                    sizes, silence, the engine's tempo clock)
//                                    and prints a hash of every output sample
//                                    and of each effect's output alone: the
//                                    hashes must not change when the sound
//                                    must not.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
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

using benchsignal::EffectAlone;
using benchsignal::kRate;
using benchsignal::kTempo;
using benchsignal::testSignal;
constexpr int kFrames = 256;


void setAll(TFXPreset& preset, float value) {
  for (int k = 0; k < 9; ++k)
    for (int i = 0; i < 16; ++i) preset.scenes[k].values[i] = value;
}

void setAllOn(TFXPreset& preset) {
  setAll(preset, 1.0f);
  for (int k = 0; k < 9; ++k) preset.scenes[k].values[7] = 0.25f;  // FILTER
}

struct Feeder {
  explicit Feeder(TarvoFXEngine& e, double rate = kRate) : engine(e), rate(rate) {}

  void block(int frames, int channels, bool silent) {
    fill(frames, channels, silent);
    run(frames, channels);
  }

  // The next input block, from the looping test signal.
  void fill(int frames, int channels, bool silent) {
    in.resize(static_cast<size_t>(frames * channels));
    out.resize(in.size());
    const std::vector<float>& signal = testSignal();
    for (size_t i = 0; i < in.size(); ++i) {
      in[i] = silent ? 0.0f : signal[cursor];
      cursor = (cursor + 1) % signal.size();
    }
  }

  // The engine on the filled block.
  void run(int frames, int channels) {
    engine.beatPosition = beat;
    engine.process(in, out, channels);
    beat += frames * kTempo / 60.0 / rate;
  }

  TarvoFXEngine& engine;
  double rate;
  FloatBuffer in, out;
  size_t cursor = 0;
  double beat = 0;
};

void prepare(TarvoFXEngine& engine) {
  engine.tempo = kTempo;
  engine.sampleRate = kRate;
  engine.playing = true;
  engine.settings.preset.scenes[0].volume = 0.857f;
}

__attribute__((noinline)) void profileBlocks(const std::function<void()>& run) { run(); }

struct Hash {
  std::uint64_t h = 1469598103934665603ull;
  void add(const float* p, size_t n) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n * sizeof(float); ++i) {
      h ^= bytes[i];
      h *= 1099511628211ull;
    }
  }
};

// Amount of effect `i` at block b of the script: steady, swept both ways,
// stepped, switched off and on again, with stretches at the rest value.
float scriptAmount(int i, long b) {
  const long period = 900;
  const long t = (b + 37 * i) % period;
  if (t < 150) return 1.0f;
  if (t < 300) return static_cast<float>(t - 150) / 150.0f;                 // sweep up
  if (t < 380) return 0.0f;                                                  // off
  if (t < 480) return 0.5f;                                                  // centre
  if (t < 600) return 1.0f - static_cast<float>(t - 480) / 120.0f;           // sweep down
  if (t < 650) return 0.5f + 0.03f * static_cast<float>(std::sin(0.3 * b));  // near centre
  if (t < 750) return static_cast<float>((t / 10) % 10) / 9.0f;              // steps
  return 0.05f + 0.9f * static_cast<float>(0.5 + 0.5 * std::sin(0.05 * b)); // wobble
}

std::uint64_t hashEngine() {
  TarvoFXEngine engine;
  prepare(engine);
  Feeder feeder(engine);
  Hash hash;
  const int sizes[] = {256, 64, 1024, 1, 0, 100, 512};
  for (long b = 0; b < 3600; ++b) {
    TFXPreset& p = engine.settings.preset;
    for (int i = 0; i < 16; ++i) p.scenes[0].values[i] = scriptAmount(i, b);
    if (b == 1800) engine.tempo = 97.0;
    const int frames = (b % 50 == 49) ? sizes[(b / 50) % 7] : kFrames;
    const int channels = (b % 300 < 20) ? 1 : 2;
    const bool silent = (b % 700) > 640;
    feeder.block(frames, channels, silent);
    hash.add(feeder.out.data(), feeder.out.size());
  }
  return hash.h;
}

std::uint64_t hashEffect(int number) {
  EffectAlone alone(number);
  Hash hash;
  for (long b = 0; b < 1800; ++b) {
    alone.setAmount(scriptAmount(number, b));
    alone.run(1);
    hash.add(alone.buffer.data(), alone.buffer.size());
  }
  return hash.h;
}

double threadMicros() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) * 1e-3;
}

struct Spread {
  double mean = 0, p99 = 0;
};

Spread spreadOf(std::vector<double>& micros) {
  Spread s;
  if (micros.empty()) return s;
  double sum = 0;
  for (double m : micros) sum += m;
  std::sort(micros.begin(), micros.end());
  const size_t p99 = std::min(micros.size() - 1,
                              static_cast<size_t>(std::ceil(0.99 * micros.size())) - 1);
  s.mean = sum / static_cast<double>(micros.size());
  s.p99 = micros[p99];
  return s;
}

// All effects on at `rate` in blocks of `frames`, each block timed alone;
// 20 s of audio after 2 s of lead-in, rendered `renders` times by a fresh
// engine. The render is the same every time, so the least time each block
// took over the renders is its own cost without the interrupts that happened
// to land in it (on this kind of machine a timer interrupt adds some 25 µs of
// thread time to about one block in a hundred at 48 kHz). `minimum` is the
// spread of those per-block least times; `first` that of the first render.
struct AllOn {
  Spread first, minimum;
};

AllOn allOn(double rate, int frames, int renders = 5) {
  const long leadIn = static_cast<long>(2.0 * rate / frames);
  const long blocks = static_cast<long>(20.0 * rate / frames);
  std::vector<double> first, least;
  for (int r = 0; r < renders; ++r) {
    TarvoFXEngine engine;
    prepare(engine);
    engine.sampleRate = rate;
    setAllOn(engine.settings.preset);
    Feeder feeder(engine, rate);
    for (long b = 0; b < leadIn; ++b) feeder.block(frames, 2, false);
    std::vector<double> micros;
    micros.reserve(static_cast<size_t>(blocks));
    for (long b = 0; b < blocks; ++b) {
      feeder.fill(frames, 2, false);
      const double t0 = threadMicros();
      feeder.run(frames, 2);
      micros.push_back(threadMicros() - t0);
    }
    if (r == 0) {
      first = micros;
      least = micros;
    }
    for (size_t b = 0; b < least.size(); ++b) least[b] = std::min(least[b], micros[b]);
  }
  return {spreadOf(first), spreadOf(least)};
}

// Work that costs the same every time, timed as allOn times a block: about
// `micros` µs of arithmetic, 4000 times. Its p99 over its mean is what the
// machine alone (interrupts, the host under a virtual machine) adds to the
// p99 of a block that long; `on_floor` in the figures.
double machineFloor(double micros) {
  std::vector<float> values(4096, 1.0f);
  volatile float sink = 0;
  auto work = [&](long rounds) {
    float sum = 0;
    for (long r = 0; r < rounds; ++r)
      for (size_t i = 0; i < values.size(); i += 16) sum += values[i] * 1.0001f;
    sink = sum;
  };
  long rounds = 8;
  for (int calibrate = 0; calibrate < 4; ++calibrate) {
    const double t0 = threadMicros();
    for (int k = 0; k < 50; ++k) work(rounds);
    const double each = (threadMicros() - t0) / 50;
    if (each > 0) rounds = std::max(1L, static_cast<long>(static_cast<double>(rounds) * micros / each));
  }
  std::vector<double> times;
  times.reserve(4000);
  for (int k = 0; k < 4000; ++k) {
    const double t0 = threadMicros();
    work(rounds);
    times.push_back(threadMicros() - t0);
  }
  const Spread spread = spreadOf(times);
  return spread.mean > 0 ? spread.p99 / spread.mean : 0;
}

// The engine on its Init preset at rest, 256-frame blocks timed in runs of
// 100 (a block at rest is too short to time alone), the input blocks made
// before each run. The lead-in of 8 s covers the start-up fades and REVERSE's
// first pass through its recording: that pass writes to memory not yet in any
// cache and costs some 3 µs more per block for the first 5.5 s (`--rest-start`
// prints that figure).
double atRest(long leadIn = 1500) {
  TarvoFXEngine engine;
  prepare(engine);
  Feeder feeder(engine);
  for (long b = 0; b < leadIn; ++b) feeder.block(kFrames, 2, false);
  constexpr int kRun = 100;
  std::vector<FloatBuffer> inputs(kRun);
  std::vector<double> micros;
  for (int r = 0; r < 40; ++r) {
    for (FloatBuffer& in : inputs) {
      feeder.fill(kFrames, 2, false);
      in = feeder.in;
    }
    const double t0 = threadMicros();
    for (int b = 0; b < kRun; ++b) {
      engine.beatPosition = feeder.beat;
      engine.process(inputs[static_cast<size_t>(b)], feeder.out, 2);
      feeder.beat += kFrames * kTempo / 60.0 / kRate;
    }
    micros.push_back((threadMicros() - t0) / kRun);
  }
  return spreadOf(micros).mean;
}

// Effect `number` alone, fully on: the mean per 256-frame block, timed in
// runs of 50 blocks, minus the cost of filling the block.
double effectAlone(int number) {
  EffectAlone alone(number);
  alone.setAmount(1.0f);
  alone.run(400);
  std::vector<double> micros;
  for (int r = 0; r < 40; ++r) {
    const double t0 = threadMicros();
    alone.run(50);
    micros.push_back((threadMicros() - t0) / 50.0);
  }
  return spreadOf(micros).mean;
}

double fillAlone() {
  FloatBuffer buffer(static_cast<size_t>(kFrames) * 2);
  const std::vector<float>& signal = testSignal();
  size_t cursor = 0;
  const double t0 = threadMicros();
  for (int b = 0; b < 2000; ++b)
    for (size_t i = 0; i < buffer.size(); ++i) {
      buffer[i] = signal[cursor];
      cursor = (cursor + 1) % signal.size();
    }
  const double per = (threadMicros() - t0) / 2000.0;
  std::printf("%s", buffer[0] > 2.0f ? " " : "");  // keeps the loop
  return per;
}

void printFigures(int runs) {
  static const char* names[] = {"CRUSH",   "PITCH",  "COMB",    "RING",   "REVERB", "STUTTER",
                                "GATE",    "FILTER", "CUTTER",  "REVERSE", "DUB",   "TDELAY",
                                "TALKBOX", "VIBRO",  "DIRTY",   "COMP"};
  std::printf("%-4s %9s %9s %9s %9s %9s %9s %9s %7s", "run", "on_mean", "on_p99", "on_p99m", "on_floor",
              "192k_mean", "192k_p99", "192k_p99m", "rest");
  for (const char* n : names) std::printf(" %7s", n);
  std::printf("\n");
  for (int r = 0; r < runs; ++r) {
    const AllOn on = allOn(kRate, kFrames);
    const AllOn high = allOn(192000.0, 64);
    const double rest = atRest();
    const double fill = fillAlone();
    const double floor = machineFloor(on.first.mean);
    std::printf("%-4d %9.1f %9.1f %9.1f %9.2f %9.1f %9.1f %9.1f %7.2f", r + 1, on.first.mean, on.first.p99,
                on.minimum.p99, floor, high.first.mean, high.first.p99, high.minimum.p99, rest);
    for (int i = 0; i < 16; ++i) std::printf(" %7.2f", std::max(0.0, effectAlone(i) - fill));
    std::printf("\n");
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
#if defined(__x86_64__) || defined(__i386__)
  _mm_setcsr(_mm_getcsr() | 0x8040u);
#endif
  testSignal();
  if (argc > 1 && std::strcmp(argv[1], "--figures") == 0) {
    printFigures(argc > 2 ? std::max(1, std::atoi(argv[2])) : 1);
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--rest-start") == 0) {
    std::printf("at rest from 2.1 s after start: %.2f µs per block\n", atRest(400));
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--rest") == 0) {
    // The Init preset at rest, for profiling: `blocks` 256-frame blocks.
    const long blocks = argc > 2 ? std::atol(argv[2]) : 100000;
    TarvoFXEngine engine;
    prepare(engine);
    Feeder feeder(engine);
    profileBlocks([&] {
      for (long b = 0; b < blocks; ++b) feeder.block(kFrames, 2, false);
    });
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--hash") == 0) {
    std::printf("engine %016llx\n", static_cast<unsigned long long>(hashEngine()));
    for (int i = 0; i < 16; ++i)
      std::printf("effect %2d %016llx\n", i, static_cast<unsigned long long>(hashEffect(i)));
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--cpu-time") == 0) {
    const long blocks = argc > 2 ? std::atol(argv[2]) : 3750;
    TarvoFXEngine engine;
    prepare(engine);
    setAllOn(engine.settings.preset);
    Feeder feeder(engine);
    std::vector<double> micros;
    micros.reserve(static_cast<size_t>(std::max(blocks, 1L)));
    for (long b = 0; b < blocks; ++b) {
      timespec t0{}, t1{};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
      feeder.block(kFrames, 2, false);
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
      micros.push_back(static_cast<double>(t1.tv_sec - t0.tv_sec) * 1e6 +
                       static_cast<double>(t1.tv_nsec - t0.tv_nsec) * 1e-3);
    }
    if (micros.empty()) return 0;
    double sum = 0;
    for (double m : micros) sum += m;
    std::sort(micros.begin(), micros.end());
    const size_t p99 = std::min(micros.size() - 1,
                                static_cast<size_t>(std::ceil(0.99 * micros.size())) - 1);
    std::printf("cpu time per block: mean %.1f us, p99 %.1f us, max %.1f us\n",
                sum / static_cast<double>(micros.size()), micros[p99], micros.back());
    return 0;
  }
  if (argc > 2 && std::strcmp(argv[1], "--effect") == 0) {
    const int number = std::atoi(argv[2]);
    const long blocks = argc > 3 ? std::atol(argv[3]) : 200;
    if (number < 0 || number > 15) return 1;
    EffectAlone alone(number);
    alone.setAmount(1.0f);
    alone.run(400);  // lead-in
    profileBlocks([&] { alone.run(blocks); });
    std::printf("%s %ld blocks\n", alone.effect.getName().c_str(), blocks);
    return 0;
  }
  const long blocks = argc > 1 ? std::atol(argv[1]) : 3750;
  TarvoFXEngine engine;
  prepare(engine);
  setAllOn(engine.settings.preset);
  Feeder feeder(engine);
  profileBlocks([&] {
    for (long b = 0; b < blocks; ++b) feeder.block(kFrames, 2, false);
  });
  std::printf("%ld blocks, last sample %g\n", blocks, static_cast<double>(feeder.out[0]));
  return 0;
}
