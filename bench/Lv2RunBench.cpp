// Cost of the LV2 plug-in's run() per 256-frame block at 48 kHz (thread CPU
// time), the plug-in made through `lv2_descriptor` as a host makes it: a URID
// map, every port connected, the control ports holding what the unit plays,
// an empty event sequence and a notify buffer renewed before each block, the
// input a music-like signal (noise plus a sine at -12 dBFS).
//   Lv2RunAtRest     the plug-in on its Init preset, settled;
//   EngineAtRest     the same unit's engine alone (Plugin::process on the
//                    interleaved signal), so the difference is what the
//                    binding and the render block add;
//   Lv2RunEventsOnly the plug-in at rest with a time:Position in every block
//                    (a host whose transport rolls).

#include <benchmark/benchmark.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSignal.h"
#include "engine/TarvoFXEngine.h"
#include "hosts/auv3/LumoEffectAU.h"
#include "hosts/auv3/Lv2Effect.h"
#include "bench/Lv2UridMap.h"

extern "C" const LV2_Descriptor* lv2_descriptor(uint32_t index);

namespace {

constexpr std::uint32_t kFrames = 256;
constexpr std::uint32_t kAtomCapacity = 4096;
// 10.7 s: every start-up fade is over, and so is the first pass through the
// lines the engine keeps recording at rest (the blocks of the first seconds
// after instantiation cost several times more, mostly in cache misses,
// while that memory is first written).
constexpr int kSettleBlocks = 2000;

using lv2bench::UridMap;

// The test signal split into left and right, for the host's channel buffers.
struct Channels {
  std::vector<float> left, right;
  std::uint32_t blocks = 0;
  Channels() {
    const std::vector<float>& s = benchsignal::testSignal();
    const size_t frames = s.size() / 2;
    left.resize(frames);
    right.resize(frames);
    for (size_t f = 0; f < frames; ++f) {
      left[f] = s[2 * f];
      right[f] = s[2 * f + 1];
    }
    blocks = static_cast<std::uint32_t>(frames / kFrames);
  }
};

const Channels& channels() {
  static const Channels c;
  return c;
}

// One instance of the plug-in with a host's buffers.
class Instance {
 public:
  Instance() {
    const LV2_Descriptor* d = lv2_descriptor(0);
    descriptor_ = d;
    handle_ = d->instantiate(d, benchsignal::kRate, "", features_);
    if (handle_ == nullptr) return;
    // The Init preset, loaded as a host's preset menu loads it.
    auto* effect = static_cast<Lv2Effect*>(handle_);
    for (const AudioUnitPreset& preset : effect->audioUnit()->factoryPresets())
      if (preset.name == "Init") effect->audioUnit()->setCurrentPreset(preset);
    const auto& tree = effect->audioUnit()->parameterTree()->allParameters();
    for (std::uint32_t i = 0; i < Lv2Effect::kParameterPorts; ++i) {
      controls_[i] = tree[i]->value();
      d->connect_port(handle_, i, &controls_[i]);
    }
    d->connect_port(handle_, Lv2Effect::kAudioOutLeft, outLeft_.data());
    d->connect_port(handle_, Lv2Effect::kAudioOutRight, outRight_.data());
    d->connect_port(handle_, Lv2Effect::kEvents, events_.data());
    d->connect_port(handle_, Lv2Effect::kNotify, notify_.data());
    atomSequence_ = urids_.id(LV2_ATOM__Sequence);
    atomChunk_ = urids_.id(LV2_ATOM__Chunk);
    lv2_atom_forge_init(&forge_, &urids_.map);
    d->activate(handle_);
    for (int b = 0; b < kSettleBlocks; ++b) run(false);
  }
  ~Instance() {
    if (handle_ == nullptr) return;
    descriptor_->deactivate(handle_);
    descriptor_->cleanup(handle_);
  }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  bool ok() const { return handle_ != nullptr; }
  TarvoFXEngine& engine() {
    return static_cast<TarvoFXEngine&>(*static_cast<Lv2Effect*>(handle_)->audioUnit()->getPlugin());
  }

  // One block as a host runs it: the next stretch of the signal, an empty
  // event sequence (or a transport position), the notify buffer's room.
  void run(bool position) {
    const Channels& c = channels();
    const size_t at = static_cast<size_t>(block_) * kFrames;
    block_ = (block_ + 1) % c.blocks;
    descriptor_->connect_port(handle_, Lv2Effect::kAudioInLeft, const_cast<float*>(&c.left[at]));
    descriptor_->connect_port(handle_, Lv2Effect::kAudioInRight, const_cast<float*>(&c.right[at]));
    if (position)
      writePosition();
    else
      emptySequence();
    auto* notify = reinterpret_cast<LV2_Atom*>(notify_.data());
    notify->size = kAtomCapacity - sizeof(LV2_Atom);
    notify->type = atomChunk_;
    descriptor_->run(handle_, kFrames);
  }

 private:
  void emptySequence() {
    auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(events_.data());
    seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
    seq->atom.type = atomSequence_;
    seq->body.unit = 0;
    seq->body.pad = 0;
  }

  void writePosition() {
    lv2_atom_forge_set_buffer(&forge_, reinterpret_cast<std::uint8_t*>(events_.data()),
                              kAtomCapacity);
    LV2_Atom_Forge_Frame sequence, object;
    lv2_atom_forge_sequence_head(&forge_, &sequence, 0);
    lv2_atom_forge_frame_time(&forge_, 0);
    lv2_atom_forge_object(&forge_, &object, 0, urids_.id(LV2_TIME__Position));
    lv2_atom_forge_key(&forge_, urids_.id(LV2_TIME__speed));
    lv2_atom_forge_float(&forge_, 1.0f);
    lv2_atom_forge_key(&forge_, urids_.id(LV2_TIME__beatsPerMinute));
    lv2_atom_forge_float(&forge_, static_cast<float>(benchsignal::kTempo));
    lv2_atom_forge_key(&forge_, urids_.id(LV2_TIME__beat));
    lv2_atom_forge_double(&forge_, beat_);
    lv2_atom_forge_pop(&forge_, &object);
    lv2_atom_forge_pop(&forge_, &sequence);
    beat_ += kFrames * benchsignal::kTempo / 60.0 / benchsignal::kRate;
  }

  UridMap urids_;
  LV2_Feature mapFeature_{LV2_URID__map, &urids_.map};
  const LV2_Feature* features_[2] = {&mapFeature_, nullptr};
  const LV2_Descriptor* descriptor_ = nullptr;
  LV2_Handle handle_ = nullptr;
  float controls_[Lv2Effect::kParameterPorts] = {};
  std::vector<float> outLeft_ = std::vector<float>(kFrames), outRight_ = std::vector<float>(kFrames);
  std::vector<std::uint64_t> events_ = std::vector<std::uint64_t>(kAtomCapacity / 8);
  std::vector<std::uint64_t> notify_ = std::vector<std::uint64_t>(kAtomCapacity / 8);
  LV2_URID atomSequence_ = 0, atomChunk_ = 0;
  LV2_Atom_Forge forge_{};
  std::uint32_t block_ = 0;
  double beat_ = 0;
};

void Lv2RunAtRest(benchmark::State& state) {
  Instance instance;
  if (!instance.ok()) {
    state.SkipWithError("the plug-in cannot be instantiated");
    return;
  }
  for (auto _ : state) instance.run(false);
}
BENCHMARK(Lv2RunAtRest);

void Lv2RunEventsOnly(benchmark::State& state) {
  Instance instance;
  if (!instance.ok()) {
    state.SkipWithError("the plug-in cannot be instantiated");
    return;
  }
  for (auto _ : state) instance.run(true);
}
BENCHMARK(Lv2RunEventsOnly);

// The plug-in's engine alone, on the interleaved signal the render block
// would hand it.
void EngineAtRest(benchmark::State& state) {
  Instance instance;
  if (!instance.ok()) {
    state.SkipWithError("the plug-in cannot be instantiated");
    return;
  }
  TarvoFXEngine& engine = instance.engine();
  const std::vector<float>& signal = benchsignal::testSignal();
  const std::uint32_t blocks = channels().blocks;
  std::vector<FloatBuffer> inputs(blocks);
  for (std::uint32_t b = 0; b < blocks; ++b) {
    const auto at = static_cast<std::ptrdiff_t>(b) * kFrames * 2;
    inputs[b].assign(signal.begin() + at, signal.begin() + at + kFrames * 2);
  }
  FloatBuffer out(kFrames * 2);
  std::uint32_t block = 0;
  for (auto _ : state) {
    engine.process(inputs[block], out, 2);
    block = (block + 1) % blocks;
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(EngineAtRest);

}  // namespace

int main(int argc, char** argv) {
  // The build's data folder (factory presets) and a documents folder of its
  // own, unless the caller names others.
  setenv("TARVOFX_DATA_DIR", TARVO_BENCH_DATA_DIR, 0);
  const std::filesystem::path documents =
      std::filesystem::temp_directory_path() / "tarvofx-lv2runbench-documents";
  std::filesystem::create_directories(documents);
  setenv("TARVOFX_DOCUMENTS_DIR", documents.c_str(), 0);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
