// Cost of a 256-frame block for the filter, delay, modulation, crush, dirt and
// compressor effects: right after loud noise, and after a long silent tail in
// which every internal state has decayed. With denormal numbers left in any
// state the second figure would be several times the first. Flush-to-zero is
// deliberately left off here.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "engine/AudioSettings.h"
#include "engine/effects/BitcrushEffect.h"
#include "engine/effects/CombEffect.h"
#include "engine/effects/DirtyEffect.h"
#include "engine/effects/DubDelayEffect.h"
#include "engine/effects/FilterEffect.h"
#include "engine/effects/FormantEffect.h"
#include "engine/effects/GateEffect.h"
#include "engine/effects/RingModEffect.h"
#include "engine/effects/VibroFlangeEffect.h"
#include "engine/effects/VinylEffect.h"

namespace {

constexpr size_t kFrames = 256;

void fillNoise(FloatBuffer& b, std::uint32_t& state) {
  for (float& v : b) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    v = static_cast<float>(static_cast<double>(state) / 4294967296.0 - 0.5);
  }
}

template <class Effect>
void silentBlock(benchmark::State& state, int index, float amount, bool afterTail) {
  AudioSettings settings;
  settings.sampleRate = 48000.0f;
  settings.preset.scenes[0].values[index] = amount;
  Effect fx(settings, index);
  FloatBuffer block(2 * kFrames);
  std::uint32_t seed = 1;
  for (int i = 0; i < 400; ++i) {  // about 2 s of noise
    fillNoise(block, seed);
    fx.process(block);
  }
  if (afterTail) {
    for (int i = 0; i < 8000; ++i) {  // about 43 s of silence
      block.zeros(0);
      fx.process(block);
    }
  }
  for (auto _ : state) {
    block.zeros(0);
    fx.process(block);
    benchmark::DoNotOptimize(block.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kFrames));
}

template <class Effect>
void registerPair(const char* name, int index, float amount) {
  for (bool tail : {false, true}) {
    const std::string label = std::string(name) + (tail ? "/afterLongSilence" : "/afterNoise");
    benchmark::RegisterBenchmark(label.c_str(), [=](benchmark::State& st) {
      silentBlock<Effect>(st, index, amount, tail);
    });
  }
}

}  // namespace

int main(int argc, char** argv) {
  registerPair<BitcrushEffect>("CRUSH", 0, 1.0f);
  registerPair<CombEffect>("COMB", 2, 0.01f);
  registerPair<RingModEffect>("RING", 3, 0.5f);
  registerPair<GateEffect>("GATE", 6, 1.0f);
  registerPair<FilterEffect>("FILTER", 7, 0.0f);
  registerPair<DubDelayEffect>("DUB", 10, 0.001f);
  registerPair<FormantEffect>("TALKBOX", 12, 0.5f);
  registerPair<VibroFlangeEffect>("VIBROFLANGE", 13, 0.0f);
  registerPair<DirtyEffect>("DIRTY", 14, 1.0f);
  registerPair<VinylEffect>("COMPRESSOR", 15, 0.01f);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
