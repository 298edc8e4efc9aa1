#include "engine/TarvoFXEngine.h"

#include "engine/effects/MemoryTouch.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#define TARVO_SSE 1
#endif

#include "engine/InputLimiter.h"
#include "engine/OutputMeter.h"
#include "framework/core/Files.h"
#include "framework/core/Helpers.h"
#include "framework/core/Log.h"
#include "platform/audio/DenormalGuard.h"

namespace {

// A scene number the scene table can be indexed with.
int validScene(int scene) { return (scene >= 0 && scene <= TFXPreset::kXYScene) ? scene : 0; }

// Host tempo or rate: used only when positive and finite as a float too.
bool positiveFloat(double value, float& out) {
  if (!(value > 0.0 && value <= static_cast<double>(FLT_MAX))) return false;
  const float f = static_cast<float>(value);
  if (!(f > 0.0f)) return false;
  out = f;
  return true;
}

}  // namespace

TarvoFXEngine::TarvoFXEngine() : settings(), fx(settings) {
  workBuffer.reserve(static_cast<size_t>(kMaxFrames) * 2);
  pieceBuffer.reserve(static_cast<size_t>(kMaxFrames) * 2);
  const TFXScene& scene = settings.preset.scenes[validScene(settings.preset.currScene)];
  for (int i = 0; i < TFXPreset::kNumEffects; ++i)
    addParameter(fx.effects[static_cast<size_t>(i)]->getName(), scene.values[i], 0.0f, 1.0f, "");
  addParameter("x", 0.5f, 0.0f, 1.0f, "");
  addParameter("y", 0.5f, 0.0f, 1.0f, "");
  addParameter("scene", 0, 0, 7, "");
  addParameter("volume", 0.7f, 0.0f, 1.0f, "");

  settings.beginGesture = [this](int index) {
    if (index >= 0 && index < static_cast<int>(params.size()))
      params[static_cast<size_t>(index)]->touched.store(true, std::memory_order_release);
  };
  settings.endGesture = [this](int index) {
    if (index >= 0 && index < static_cast<int>(params.size()))
      params[static_cast<size_t>(index)]->touched.store(false, std::memory_order_release);
  };
  hostParameterChanged = [this](unsigned index, float value) { applyHostParameter(index, value); };
}

TarvoFXEngine::~TarvoFXEngine() { Log::d() << "~TarvoFXEngine"; }

std::string TarvoFXEngine::getName() { return "tarvofx"; }

void TarvoFXEngine::serialize(std::vector<std::uint8_t>& out) { crossings.stateAfterHandOvers(settings.preset).serialize(out); }

void TarvoFXEngine::deserialize(std::vector<std::uint8_t>& bytes) { load(bytes); }

bool TarvoFXEngine::loadFromFile(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  const bool read = readFile(path, bytes);
  return load(bytes) && read;
}

bool TarvoFXEngine::load(std::vector<std::uint8_t>& bytes) {
  // Editors not bound to presetLoaded learn of the load from this count.
  crossings.presetSerial.fetch_add(1, std::memory_order_release);
  crossings.stateSerial.fetch_add(1, std::memory_order_release);
  const bool running = isRunning && isRunning();
  if (!running) {
    // Host writes and a preset handed over to blocks that never came are
    // taken here, in a block's order, then the document is read straight
    // into the live preset.
    crossings.takeHostWrites(settings.preset);
    if (crossings.reclaimPendingPreset()) settings.preset.copyStateFrom(crossings.pendingPreset);
    const bool accepted = settings.preset.deserialize(bytes);
    if (accepted) {
      mixXYScene();
      publishPlaying();
    }
    report(crossings.stateAfterHandOvers(settings.preset));
    return accepted;
  }
  // Optional members keep the values of the state the next block will have.
  TFXPreset next = crossings.stateAfterHandOvers(settings.preset);
  if (!next.deserialize(bytes)) {
    report(crossings.stateAfterHandOvers(settings.preset));
    return false;
  }
  crossings.reclaimPendingPreset();  // a preset not yet adopted is replaced by this one
  crossings.pendingPreset = next;
  // The audio thread never touches a name: the main thread, the only reader,
  // writes the live one here, and reads the pending preset while it waits.
  settings.preset.name = next.name;
  crossings.presetPending.store(EngineCrossings::kPresetReady, std::memory_order_release);
  report(crossings.stateAfterHandOvers(settings.preset));
  return true;
}

bool TarvoFXEngine::handOverOrder(const std::array<int, 16>& order) {
  // The audio thread may still be reading the order handed over before.
  if (crossings.orderPending.load(std::memory_order_acquire)) return false;
  std::copy(order.begin(), order.end(), crossings.pendingOrder);
  crossings.orderPending.store(true, std::memory_order_release);
  return true;
}

std::string TarvoFXEngine::renamePreset(const std::string& name) {
  std::string previous = settings.preset.name;
  // Names are the main thread's alone: the audio thread never touches one.
  settings.preset.name = name;
  crossings.pendingPreset.name = name;
  return previous;
}

void TarvoFXEngine::sendPresetToUI() { report(crossings.stateAfterHandOvers(settings.preset)); }

void TarvoFXEngine::publishPlaying() {
  const TFXPreset& live = settings.preset;
  const int scene = validScene(loadShared(live.currScene));
  const TFXScene& playing = live.scenes[scene];
  const size_t count = params.size();
  auto show = [&](size_t index, float value) {
    if (index < count) params[index]->value.store(value, std::memory_order_release);
  };
  for (size_t i = 0; i < TFXPreset::kNumEffects; ++i) show(i, loadShared(playing.values[i]));
  show(kParameterX, loadShared(live.x));
  show(kParameterY, loadShared(live.y));
  // The XY mix keeps the last stored scene shown.
  if (scene < TFXPreset::kNumScenes) show(kParameterScene, static_cast<float>(scene));
  show(kParameterVolume, loadShared(playing.volume));
  crossings.playingScene.store(scene, std::memory_order_release);
  crossings.sceneSerial.fetch_add(1, std::memory_order_release);
}

void TarvoFXEngine::selectScene(int scene) {
  if (scene < 0 || scene > TFXPreset::kXYScene) return;
  if (isRunning && isRunning()) {
    crossings.pendingScene.store(scene < TFXPreset::kNumScenes ? scene : -1, std::memory_order_release);
    return;
  }
  settings.preset.setSceneNow(scene);
  publishPlaying();
}

void TarvoFXEngine::report(const TFXPreset& state) {
  if (!presetLoaded) return;
  std::array<int, 16> order{};
  std::copy(state.order, state.order + 16, order.begin());
  presetLoaded(order, state.name, state.holding, state.currScene);
}

void TarvoFXEngine::applyHostParameter(unsigned index, float value) {
  if (std::isnan(value)) return;
  TFXPreset& live = settings.preset;
  const float unit = clampf(value, 0.0f, 1.0f);
  // While the audio runs, the audio thread alone writes the live preset:
  // the write waits in hostWrites for its next block.
  const bool running = isRunning && isRunning();
  if (index < TFXPreset::kNumEffects || index == kParameterVolume) {
    // A scene the host selected just before (in the same block) is the one
    // these amounts are meant for.
    const int pending = crossings.pendingScene.load(std::memory_order_acquire);
    const int target = (pending >= 0 && pending < TFXPreset::kNumScenes) ? pending : live.sceneNow();
    if (target < 0 || target >= TFXPreset::kNumScenes) {
      // The XY mix plays: nothing to write into; the parameter keeps showing the mix.
      if (index < params.size()) {
        TFXScene& mix = live.scenes[TFXPreset::kXYScene];
        const float& shown = index == kParameterVolume ? mix.volume : mix.values[index];
        params[index]->value.store(loadShared(shown), std::memory_order_release);
      }
      return;
    }
    if (running) {
      crossings.postHostWrite(index, unit, target, false);
      return;
    }
    // A write still waiting from before the audio stopped is older than this one.
    crossings.dropHostWrite(index);
    // Editors read these fields on their frames: stored as the block start stores them.
    storeShared(index == kParameterVolume ? live.scenes[target].volume : live.scenes[target].values[index],
                unit);
    return;
  }
  if (index == kParameterX || index == kParameterY) {
    if (running) {
      crossings.postHostWrite(index, unit, 0, true);
      return;
    }
    crossings.dropHostWrite(index);
    storeShared(index == kParameterX ? live.x : live.y, unit);
    storeShared(live.xyDirty, true);
  } else if (index == kParameterScene) {
    // Like a click on a scene: a stored scene plays, also after the XY mix;
    // a position written before it no longer switches to the mix.
    crossings.keepPositionsOutOfMix();
    if (running) {
      crossings.postHostWrite(index, 0.0f, 0, false);
    } else {
      crossings.dropHostWrite(index);
      storeShared(live.xyDirty, false);
    }
    selectScene(static_cast<int>(clampf(value, 0.0f, 7.0f)));
  }
}

bool TarvoFXEngine::adoptHandOvers(Adopted& adopted) {
  TFXPreset& live = settings.preset;
  crossings.takeHostWrites(live);
  bool changed = false;
  if (crossings.pendingScene.load(std::memory_order_relaxed) != -1) {
    const int scene = crossings.pendingScene.exchange(-1, std::memory_order_acquire);
    if (scene >= 0 && scene < TFXPreset::kNumScenes) {
      changed = changed || live.currScene != scene;
      live.setSceneNow(scene);
    }
  }
  changed = mixXYScene() || changed;
  int ready = EngineCrossings::kPresetReady;
  if (crossings.presetPending.load(std::memory_order_relaxed) == EngineCrossings::kPresetReady &&
      crossings.presetPending.compare_exchange_strong(ready, EngineCrossings::kAdopting, std::memory_order_acquire,
                                            std::memory_order_relaxed)) {
    live.storeStateFrom(crossings.pendingPreset);  // replaces the XY mix of this block too
    adopted.preset = true;
    // A preset stored in the XY mix is mixed from its own scenes and position
    // before its first block sounds.
    mixXYScene();
    changed = true;
  }
  if (crossings.orderPending.load(std::memory_order_acquire)) {
    if (TFXPreset::isValidOrder(crossings.pendingOrder))
      for (int i = 0; i < TFXPreset::kNumEffects; ++i)
        std::atomic_ref<int>(live.order[i]).store(crossings.pendingOrder[i], std::memory_order_release);
    adopted.order = true;
  }
  return changed;
}

bool TarvoFXEngine::mixXYScene() {
  TFXPreset& live = settings.preset;
  // Taken before x and y are read: a move the editor stores meanwhile (x, y,
  // then xyDirty) sets the flag again for the next block.
  if (!loadShared(live.xyDirty) ||
      !std::atomic_ref<bool>(live.xyDirty).exchange(false, std::memory_order_acq_rel))
    return false;
  live.setSceneNow(TFXPreset::kXYScene);
  settings.computeXYWeights(loadShared(live.x), loadShared(live.y));
  live.mixXYScene(settings.xyWeights.data(), static_cast<int>(settings.xyWeights.size()));
  return true;
}

void TarvoFXEngine::startBlock() {
  crossings.beginLiveWrite();
  Adopted adopted;
  const bool changed = adoptHandOvers(adopted);
  crossings.endLiveWrite();
  crossings.publishLive(settings.preset);
  // Only now that the copy shows them may a save stop reading the hand-overs.
  if (adopted.preset) crossings.presetPending.store(EngineCrossings::kNoPreset, std::memory_order_release);
  if (adopted.order) crossings.orderPending.store(false, std::memory_order_release);
  if (changed) publishPlaying();
}

float TarvoFXEngine::gainStep() {
  const TFXPreset& live = settings.preset;
  float v = loadShared(live.scenes[validScene(loadShared(live.currScene))].volume);
  // The volume seldom moves: the step of the last block is kept for it.
  if (std::bit_cast<std::uint32_t>(v) == std::bit_cast<std::uint32_t>(stepVolume))
    return stepForVolume;
  stepVolume = v;
  stepForVolume = rampStep(v);
  return stepForVolume;
}

float TarvoFXEngine::rampStep(float v) {
  if (std::isnan(v)) v = TFXScene().volume;
  v = clampf(v, 0.0f, 1.0f);
  double target = db2rms(42.0f * v - 36.0f);
  if (v < 0.01f) target *= static_cast<double>(v) / 0.01;  // volume 0 is silence
  return static_cast<float>(target * static_cast<double>(0.01f));
}

void TarvoFXEngine::tickEffects(size_t frames) {
  // The block is processed in pieces that start at the steps: the frames
  // before a step first, then the effects are ticked, and so on.
  struct Pieces {
    TarvoFXEngine& engine;
    size_t begin;
    size_t frames;
  } pieces{*this, 0, frames};
  auto onStep = [](void* context, double step, size_t at) {
    Pieces& p = *static_cast<Pieces*>(context);
    if (at > p.begin) p.engine.runChain(p.begin, at, p.frames);
    p.begin = at;
    const int inBar = EngineClock::stepInBar(step);
    for (auto& effect : p.engine.fx.effects) effect->tick(inBar, 0, p.engine.playing);
  };
  // The transport's stop reaches the effects on the block's first frame,
  // whether or not a step follows in the block.
  if (clock.stops(playing))
    for (auto& effect : fx.effects) effect->transportStopped();
  const double sixteenth = 15.0 * static_cast<double>(settings.sampleRate) / clockTempo;
  clock.block(beatPosition * 4.0, sixteenth, frames, playing, onStep, &pieces);
  runChain(pieces.begin, frames, frames);
}

void TarvoFXEngine::runChain(size_t begin, size_t end, size_t frames) {
  FloatBuffer* piece = &workBuffer;
  if (begin != 0 || end != frames) {
    // Within the reserve: no allocation for blocks up to kMaxFrames.
    pieceBuffer.assign(workBuffer.begin() + static_cast<std::ptrdiff_t>(2 * begin),
                       workBuffer.begin() + static_cast<std::ptrdiff_t>(2 * end));
    piece = &pieceBuffer;
  }
  const int* order = settings.preset.order;
  for (int i = 0; i < TFXPreset::kNumEffects; ++i) {
    const int id = order[i];
    if (id >= 0 && id < static_cast<int>(fx.effects.size()))
      fx.effects[static_cast<size_t>(id)]->processPiece(*piece, begin == 0);
  }
  if (piece != &workBuffer)
    std::copy(pieceBuffer.begin(), pieceBuffer.end(),
              workBuffer.begin() + static_cast<std::ptrdiff_t>(2 * begin));
}

void TarvoFXEngine::prepareToPlay() {
  fx.prepare();
  memorytouch::touchOwnCode();
  memorytouch::touchCapacity(workBuffer);
  memorytouch::touchCapacity(pieceBuffer);
}

void TarvoFXEngine::reset() {
  // The tempo and rate a new engine's effects are built with (a block sets
  // them from the host's before any effect runs).
  const AudioSettings built;
  settings.tempo = built.tempo;
  settings.sampleRate = built.sampleRate;
  fx.reset();
  clock = EngineClock();
  clockTempo = 120;
  gain = 0;
  settings.outputLevel.store(0.0f, std::memory_order_relaxed);
  stepVolume = std::numeric_limits<float>::quiet_NaN();
  stepForVolume = 0.0f;
  // Within their reserves: the first block sizes them again, as in a new engine.
  workBuffer.clear();
  pieceBuffer.clear();
}

void TarvoFXEngine::process(FloatBuffer& input, FloatBuffer& output, int numChannels) {
  DenormalGuard denormals;
  startBlock();
  const float step = gainStep();
  float rate = 0.0f;
  if (positiveFloat(tempo, rate)) {
    clockTempo = tempo;
    settings.tempo = rate;
  }
  if (positiveFloat(sampleRate, rate)) settings.sampleRate = rate;
  if (numChannels != 1 && numChannels != 2) return;

  const size_t channels = static_cast<size_t>(numChannels);
  const size_t frames = std::min(input.size(), output.size()) / channels;

  // The effects always see interleaved stereo.
  const size_t samples = frames * 2;
  if (workBuffer.size() != samples) workBuffer.resize(samples);
  InputLimiter::admit(input.data(), frames, channels, workBuffer.data());

  tickEffects(frames);

  // Gain ramp (time constant about 100 frames) and meter (fast rise, slow fall).
  const size_t available = std::min(frames, workBuffer.size() / 2);
  const float* work = workBuffer.data();
  float* out = output.data();
  float g = gain;
  // The ramp runs frame by frame until it settles on a value it no longer
  // leaves (its float fixed point); the rest of the block is a plain product.
  size_t f = 0;
  for (; f < available; ++f) {
    const float next = static_cast<float>(static_cast<double>(g) * 0.99 + static_cast<double>(step));
    if (next == g) break;
    g = next;
    if (channels == 2) {
      out[2 * f] = work[2 * f] * g;
      out[2 * f + 1] = work[2 * f + 1] * g;
    } else {
      out[f] = (work[2 * f] + work[2 * f + 1]) * 0.5f * g;
    }
  }
  if (channels == 2) {
    size_t i = 2 * f;
#if defined(TARVO_SSE)
    // Eight at a time, which the compiler does not do by itself (it must
    // allow for the output and the work buffer overlapping, which they never do).
    const __m128 gains = _mm_set1_ps(g);
    for (; i + 8 <= 2 * available; i += 8) {
      _mm_storeu_ps(out + i, _mm_mul_ps(_mm_loadu_ps(work + i), gains));
      _mm_storeu_ps(out + i + 4, _mm_mul_ps(_mm_loadu_ps(work + i + 4), gains));
    }
#endif
    for (; i < 2 * available; ++i) out[i] = work[i] * g;
  } else {
    for (size_t i = f; i < available; ++i) out[i] = (work[2 * i] + work[2 * i + 1]) * 0.5f * g;
  }
  gain = g;

  // The meter follows the left (or mono) output sample.
  const float level = settings.outputLevel.load(std::memory_order_relaxed);
  settings.outputLevel.store(OutputMeter::follow(level, out, available, channels == 2 ? 2 : 1),
                             std::memory_order_relaxed);
}
