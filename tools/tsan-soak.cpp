// Drives one audio unit from three threads at once, as a host and an editor
// do, for ThreadSanitizer to watch (tools/tsan-soak.sh builds and runs it):
//   - the render thread calls the render block back to back, with a
//     parameter event now and then, as a host's render events arrive;
//   - the host thread writes parameters through the tree, saves and
//     restores the state, selects scenes and hands new effect orders over;
//   - the editor thread does what an editor does on its frames: reads what
//     it draws from (the scene and the serials, the parameters' values
//     through the tree, the amounts, the meter and the XY weights), moves
//     the XY pad (x, y, then xyDirty, as the pad does), moves sliders and
//     volume in the scene that plays, and selects scenes.
//
//   tarvofx-tsan-soak [seconds, default 120]
//
// Prints what each thread did; exits 1 when the unit refused to run.

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "engine/AudioSettings.h"
#include "engine/TFXPreset.h"
#include "engine/TarvoFXEngine.h"
#include "hosts/auv3/LumoEffectAU.h"
#include "platform/audiounit/AudioUnitTypes.h"

namespace {

constexpr std::uint32_t kFrames = 256;

// A small deterministic generator, one per thread.
struct Random {
  std::uint32_t state;
  std::uint32_t next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
  float unit() { return static_cast<float>(next() % 10001) / 10000.0f; }
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
};

struct Counts {
  std::atomic<long> blocks{0}, parameterWrites{0}, saves{0}, restores{0}, scenes{0}, orders{0},
      editorReads{0}, padMoves{0}, sliderMoves{0}, editorScenes{0};
};

// The meter as the editor loads it (an atomic; a plain float in older
// engines, loaded atomically there too).
float meterOf(const std::atomic<float>& level) { return level.load(std::memory_order_relaxed); }
[[maybe_unused]] float meterOf(const float& level) { return loadShared(level); }

void render(LumoEffectAU& unit, const std::atomic<bool>& stop, Counts& counts) {
  RenderBlock block = unit.renderBlock();
  std::vector<float> inLeft(kFrames), inRight(kFrames), outLeft(kFrames), outRight(kFrames);
  Random random{7};
  PullInputBlock pull = [&](std::uint32_t*, const AudioTimeStamp*, std::uint32_t frames,
                            std::int64_t, AudioBufferList* list) -> std::int32_t {
    const std::vector<float>* sides[2] = {&inLeft, &inRight};
    for (std::uint32_t c = 0; c < list->numberBuffers && c < 2; ++c) {
      auto* out = static_cast<float*>(list->buffers[c].data);
      for (std::uint32_t i = 0; i < frames; ++i) out[i] = (*sides[c])[i];
    }
    return 0;
  };
  AudioTimeStamp time;
  time.sampleTime = 0;
  RenderEvent event;
  while (!stop.load(std::memory_order_acquire)) {
    for (std::uint32_t i = 0; i < kFrames; ++i) {
      inLeft[i] = random.unit() - 0.5f;
      inRight[i] = random.unit() - 0.5f;
    }
    AudioBufferList output;
    output.numberBuffers = 2;
    output.buffers[0] = {1, kFrames * 4, outLeft.data()};
    output.buffers[1] = {1, kFrames * 4, outRight.data()};
    const RenderEvent* events = nullptr;
    if (random.below(8) == 0) {
      // An amount, the position or a scene, as automation delivers them.
      const int choice = random.below(4);
      event.parameter = ParameterEvent{};
      event.parameter.eventType = RenderEventType::parameter;
      event.parameter.eventSampleTime = static_cast<std::int64_t>(time.sampleTime);
      event.parameter.parameterAddress = choice == 0 ? 16u : choice == 1 ? 18u : static_cast<unsigned>(random.below(16));
      event.parameter.value = choice == 1 ? static_cast<float>(random.below(8)) : random.unit();
      event.head.next = nullptr;
      events = &event;
    }
    std::uint32_t flags = 0;
    block(&flags, &time, kFrames, 0, &output, events, pull);
    time.sampleTime += kFrames;
    counts.blocks.fetch_add(1, std::memory_order_relaxed);
  }
}

void edit(LumoEffectAU& unit, TarvoFXEngine& engine, const std::atomic<bool>& stop, Counts& counts) {
  const auto tree = unit.parameterTree();
  const auto& parameters = tree->allParameters();
  AudioSettings& settings = engine.settings;
  TFXPreset& live = settings.preset;
  Random random{5};
  double sum = 0;
  while (!stop.load(std::memory_order_acquire)) {
    // A frame's reads: the scene, the serials, the parameters, the amounts
    // of the scene that plays (the sliders), the meter and the pad's letters.
    const int scene = std::clamp(live.sceneNow(), 0, TFXPreset::kXYScene);
    sum += scene;
    sum += engine.playingScene();
    sum += engine.sceneSerial();
    sum += engine.presetSerial();
    sum += engine.stateSerial();
    for (const auto& parameter : parameters) sum += parameter->value();
    for (const float& amount : live.scenes[scene].values) sum += loadShared(amount);
    sum += loadShared(live.scenes[scene].volume);
    sum += meterOf(settings.outputLevel);
    for (const float& weight : settings.xyWeights) sum += loadShared(weight);
    counts.editorReads.fetch_add(1, std::memory_order_relaxed);

    // A touch: as the pad (TFXFader::moveTo), a slider (FXSlider::report),
    // the volume slider, or the scene selector.
    const int choice = random.below(8);
    if (choice < 3) {
      storeShared(live.x, random.unit());
      storeShared(live.y, random.unit());
      storeShared(live.xyDirty, true);
      counts.padMoves.fetch_add(1, std::memory_order_relaxed);
    } else if (choice < 5) {
      storeShared(live.scenes[scene].values[random.below(TFXPreset::kNumEffects)], random.unit());
      counts.sliderMoves.fetch_add(1, std::memory_order_relaxed);
    } else if (choice == 5) {
      storeShared(live.scenes[std::min(scene, TFXPreset::kNumScenes - 1)].volume, random.unit());
      counts.sliderMoves.fetch_add(1, std::memory_order_relaxed);
    } else if (choice == 6) {
      engine.selectScene(random.below(TFXPreset::kNumScenes));
      counts.editorScenes.fetch_add(1, std::memory_order_relaxed);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  if (sum < 0) std::printf("%f\n", sum);  // keeps the reads
}

Dictionary presetState(Random& random) {
  TFXPreset preset("Soak " + std::to_string(random.below(1000)));
  preset.currScene = random.below(9);
  preset.holding = random.below(2) == 1;
  preset.x = random.unit();
  preset.y = random.unit();
  for (int k = 0; k < TFXPreset::kNumScenes; ++k) {
    preset.scenes[k].volume = random.unit();
    for (float& v : preset.scenes[k].values) v = random.unit();
  }
  const int shift = random.below(16);
  for (int i = 0; i < 16; ++i) preset.order[i] = (i * 5 + shift) % 16;
  Dictionary state;
  preset.serialize(state["data"]);
  return state;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 120.0;
  auto unit = std::make_shared<LumoEffectAU>(LumoEffectAU::extensionDescription());
  auto* engine = dynamic_cast<TarvoFXEngine*>(unit->getPlugin().get());
  AudioUnitError error;
  if (engine == nullptr || !unit->allocateRenderResources(&error)) {
    std::fprintf(stderr, "the unit refused to run: %s\n", error.message.c_str());
    return 1;
  }

  Counts counts;
  std::atomic<bool> stop{false};
  std::thread renderThread(render, std::ref(*unit), std::cref(stop), std::ref(counts));
  std::thread editorThread(edit, std::ref(*unit), std::ref(*engine), std::cref(stop), std::ref(counts));

  // The host thread: this one.
  const auto tree = unit->parameterTree();
  const auto& parameters = tree->allParameters();
  Random random{11};
  Dictionary saved = unit->fullState();
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    const int choice = random.below(10);
    if (choice < 5) {
      const int address = random.below(20);
      const float value = address == 18 ? static_cast<float>(random.below(8)) : random.unit();
      parameters[static_cast<size_t>(address)]->setValue(value);
      counts.parameterWrites.fetch_add(1, std::memory_order_relaxed);
    } else if (choice == 5) {
      saved = unit->fullState();
      counts.saves.fetch_add(1, std::memory_order_relaxed);
    } else if (choice == 6) {
      unit->setFullState(random.below(2) == 0 ? saved : presetState(random));
      counts.restores.fetch_add(1, std::memory_order_relaxed);
    } else if (choice == 7) {
      engine->selectScene(random.below(8));
      counts.scenes.fetch_add(1, std::memory_order_relaxed);
    } else if (choice == 8) {
      // An editor's new order: only once the last one was taken up.
      std::array<int, 16> order{};
      const int shift = random.below(16);
      for (int i = 0; i < 16; ++i) order[static_cast<size_t>(i)] = (i + shift) % 16;
      if (engine->handOverOrder(order)) counts.orders.fetch_add(1, std::memory_order_relaxed);
    } else {
      std::vector<std::uint8_t> bytes;
      engine->serialize(bytes);
      counts.saves.fetch_add(1, std::memory_order_relaxed);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  stop.store(true, std::memory_order_release);
  renderThread.join();
  editorThread.join();
  unit->deallocateRenderResources();

  std::printf(
      "blocks %ld, parameter writes %ld, saves %ld, restores %ld, scenes %ld, orders %ld, "
      "editor reads %ld, pad moves %ld, slider moves %ld, editor scenes %ld\n",
      counts.blocks.load(), counts.parameterWrites.load(), counts.saves.load(), counts.restores.load(),
      counts.scenes.load(), counts.orders.load(), counts.editorReads.load(), counts.padMoves.load(),
      counts.sliderMoves.load(), counts.editorScenes.load());
  return 0;
}
