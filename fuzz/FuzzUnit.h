// The plug-in as a host drives it, for the fuzz targets: a LumoEffectAU with
// a documents folder of its own, host blocks whose answers the input chooses,
// host-owned input and output buffers, and a check that every sample the
// unit wrote is finite.
//
// Building a unit costs tens of milliseconds (the effects clear seconds of
// delay memory), far more than an input, so the process builds one and every
// FuzzHost takes it back to where a new unit starts: render resources
// released, the first factory preset (the one a new unit loads) loaded over
// anything an earlier input left waiting for a block, no scene or order
// change waiting, the formats and maximum block a new unit has, the host's
// transport, tempo and beat a new unit knows, and fresh host blocks and
// timeline. The sound starts afresh with the activation each input makes
// (allocateRenderResources resets the engine): every effect's history
// cleared, the output gain fading in from silence, PITCH silent.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "FuzzBytes.h"
#include "engine/TarvoFXEngine.h"
#include "hosts/auv3/LumoEffectAU.h"
#include "platform/audiounit/AudioFormat.h"
#include "platform/audiounit/AudioUnitTypes.h"

namespace fuzzing {

// Once per process: documents in a fresh temporary folder; the data folder
// is the build's (the test and fuzz scripts set TARVOFX_DATA_DIR).
inline void useTemporaryDocuments() {
  char pattern[] = "/tmp/tarvofx-fuzz-docs-XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::abort();
  setenv("TARVOFX_DOCUMENTS_DIR", pattern, 1);
}

// The process's unit, built on first use and kept to the end.
inline LumoEffectAU& sharedUnit() {
  static LumoEffectAU* unit = new LumoEffectAU(LumoEffectAU::extensionDescription());
  return *unit;
}

// Takes the unit back to the state of a newly built one (see above).
inline void resetUnit(LumoEffectAU& unit) {
  static const std::uint32_t builtMaximumFrames = unit.maximumFramesToRender();
  static const AudioFormat builtInput = unit.inputBusses().at(0)->format();
  static const AudioFormat builtOutput = unit.outputBusses().at(0)->format();
  Plugin& plugin = *unit.getPlugin();
  static const double builtTempo = plugin.tempo;
  static const double builtBeat = plugin.beatPosition;
  static const bool builtPlaying = plugin.playing;
  if (unit.renderResourcesAllocated()) unit.deallocateRenderResources();
  unit.musicalContextBlock = nullptr;
  unit.transportStateBlock = nullptr;
  unit.midiOutputEventBlock = nullptr;
  unit.inputBusses().at(0)->setFormat(builtInput);
  unit.outputBusses().at(0)->setFormat(builtOutput);
  unit.setMaximumFramesToRender(builtMaximumFrames);
  // An input whose host blocks do not answer plays with these, as a new unit
  // would, not with what an earlier input's blocks told.
  plugin.tempo = builtTempo;
  plugin.beatPosition = builtBeat;
  plugin.playing = builtPlaying;
  auto* engine = dynamic_cast<TarvoFXEngine*>(&plugin);
  // Hand-overs an earlier input left for blocks that never came are taken
  // now, so the factory preset below replaces them.
  if (engine != nullptr) engine->adoptPending();
  const std::vector<AudioUnitPreset> factory = unit.factoryPresets();
  unit.setCurrentPreset(factory.empty() ? std::nullopt
                                        : std::optional<AudioUnitPreset>(factory.front()));
}

struct FuzzHost {
  static constexpr std::uint32_t kMaxChannels = 8;
  static constexpr std::uint32_t kMaxFrames = 4096;

  // Host values the blocks report; chosen by the input.
  double tempo = 120, beat = 0;
  std::uint32_t transport = TransportStateFlags::moving;
  bool contextAnswers = true;
  std::vector<std::vector<float>> input, output;
  std::uint32_t channels = 2;
  double sampleTime = 0;

  LumoEffectAU* unit;
  RenderBlock block;

  FuzzHost() : unit(&sharedUnit()) {
    resetUnit(*unit);
    unit->musicalContextBlock = [this](double* t, double*, std::int64_t*, double* b,
                                       std::int64_t*, double*) {
      if (t) *t = tempo;
      if (b) *b = beat;
      return contextAnswers;
    };
    unit->transportStateBlock = [this](std::uint32_t* flags, double*, double*, double*) {
      if (flags) *flags = transport;
      return contextAnswers;
    };
    unit->midiOutputEventBlock = [](std::int64_t, std::uint8_t, std::size_t,
                                    const std::uint8_t*) { return 0; };
    input.assign(kMaxChannels, std::vector<float>(kMaxFrames, 0.0f));
    output.assign(kMaxChannels, std::vector<float>(kMaxFrames, 0.0f));
  }

  // Formats (sample rate, 1..8 channels), maximum block and allocation, as
  // the input chooses; false when the unit refused.
  bool allocate(FuzzBytes& in) {
    static const double rates[] = {44100, 48000, 96000, 8000, 192000, 1, 0, -48000, 1e12};
    const double rate = rates[in.below(sizeof rates / sizeof rates[0])];
    channels = 1 + in.below(kMaxChannels);
    const AudioFormat format = AudioFormat::standard(rate, channels);
    unit->inputBusses().at(0)->setFormat(format);
    unit->outputBusses().at(0)->setFormat(format);
    unit->setMaximumFramesToRender(1 + in.below(kMaxFrames));
    if (!unit->allocateRenderResources(nullptr)) return false;
    block = unit->renderBlock();
    return static_cast<bool>(block);
  }

  // One render of `frames` frames, input samples taken from the input (any
  // bit pattern), output into host memory or, when `lend` is set, into the
  // unit's own. Aborts when a written sample is not finite.
  void render(FuzzBytes& in, std::uint32_t frames, const RenderEvent* events, bool lend) {
    if (frames > kMaxFrames) frames = kMaxFrames;
    for (std::uint32_t c = 0; c < channels; ++c)
      for (std::uint32_t i = 0; i < frames; ++i) input[c][i] = in.empty() ? 0.1f : in.anyFloat();
    PullInputBlock pull = [this](std::uint32_t*, const AudioTimeStamp*, std::uint32_t n,
                                 std::int64_t, AudioBufferList* list) -> std::int32_t {
      for (std::uint32_t c = 0; c < list->numberBuffers && c < channels; ++c) {
        auto* out = static_cast<float*>(list->buffers[c].data);
        if (out == nullptr) continue;
        const std::uint32_t room = list->buffers[c].dataByteSize / sizeof(float);
        for (std::uint32_t i = 0; i < n && i < room && i < kMaxFrames; ++i) out[i] = input[c][i];
      }
      return 0;
    };
    AudioBufferList list;
    list.numberBuffers = channels;
    for (std::uint32_t c = 0; c < channels; ++c) {
      std::fill(output[c].begin(), output[c].end(), 0.0f);
      list.buffers[c] = {1, static_cast<std::uint32_t>(frames * sizeof(float)),
                         lend ? nullptr : output[c].data()};
    }
    AudioTimeStamp time;
    time.sampleTime = sampleTime;
    sampleTime += frames;
    std::uint32_t flags = 0;
    const std::int32_t status = block(&flags, &time, frames, 0, &list, events, pull);
    if (status != AudioUnitStatus::ok) return;
    for (std::uint32_t c = 0; c < list.numberBuffers; ++c) {
      const auto* samples = static_cast<const float*>(list.buffers[c].data);
      if (samples == nullptr) continue;
      const std::uint32_t n = list.buffers[c].dataByteSize / sizeof(float);
      for (std::uint32_t i = 0; i < n && i < frames; ++i)
        if (!std::isfinite(samples[i])) std::abort();
    }
  }

  // The state saved and restored while the unit renders, as a host does it:
  // its main thread (a thread of its own here) reads and writes the state
  // while its audio thread (this one) goes on rendering short blocks, which
  // hand the main thread the live state it waits for.
  void saveAndRestoreWhileRendering() {
    std::atomic<bool> done{false};
    std::thread mainThread([this, &done] {
      unit->setFullState(unit->fullState());
      done = true;
    });
    FuzzBytes silence(nullptr, 0);
    const std::uint32_t frames = std::min<std::uint32_t>(64, unit->maximumFramesToRender());
    while (!done) {
      render(silence, frames, nullptr, false);
      std::this_thread::yield();
    }
    mainThread.join();
  }
};

}  // namespace fuzzing
