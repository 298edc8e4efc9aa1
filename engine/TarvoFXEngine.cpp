#include "engine/TarvoFXEngine.h"

#include "engine/effects/MemoryTouch.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <iterator>
#include <thread>

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64)
#include <xmmintrin.h>
#define TARVO_MXCSR 1
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#define TARVO_SSE 1
#endif

#include "framework/core/Files.h"
#include "framework/core/Helpers.h"
#include "framework/core/Log.h"

// The hand-over flags are plain atomic instructions, never a hidden lock.
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

namespace {

// Flush-to-zero and denormals-are-zero for the length of one block; the
// caller's floating-point mode is restored afterwards.
class DenormalGuard {
 public:
#if defined(TARVO_MXCSR)
  DenormalGuard() : saved(_mm_getcsr()) { _mm_setcsr(saved | 0x8040u); }  // FTZ bit 15, DAZ bit 6
  ~DenormalGuard() { _mm_setcsr(saved); }

 private:
  unsigned int saved;
#elif defined(__aarch64__)
  DenormalGuard() {
    asm volatile("mrs %0, fpcr" : "=r"(saved));
    const std::uint64_t flush = saved | (1ull << 24);  // FZ
    asm volatile("msr fpcr, %0" : : "r"(flush));
  }
  ~DenormalGuard() { asm volatile("msr fpcr, %0" : : "r"(saved)); }

 private:
  std::uint64_t saved = 0;
#else
  DenormalGuard() = default;
#endif
  DenormalGuard(const DenormalGuard&) = delete;
  DenormalGuard& operator=(const DenormalGuard&) = delete;
};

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

// Sixteenth within the bar, 0..15, for a whole number of sixteenths.
int stepInBar(double sixteenths) {
  double m = std::fmod(sixteenths, 16.0);
  if (m < 0.0) m += 16.0;
  return static_cast<int>(m);
}

// The output meter in groups of kMeterGroup frames. One frame is
//   L' = L < a ? L x 0.991 + a x 0.009 : L x 0.9997 + a x 0.0003,
// which is the larger of its two branches, since the rising one is the
// larger exactly when L < a. A run of frames is therefore the largest of the
// affine maps along every choice of branches, and as both slopes are
// positive, maps with the same number k of rising frames share one slope and
// only the largest offset among them matters: a group of n frames is
//   L' = max over k = 0..n of (0.991^k x 0.9997^(n-k) x L + offset[k]).
// The offsets depend only on the samples, so they are worked out for several
// groups side by side, and the level's own chain is one multiply, add and
// maximum per group instead of a multiply, add and choice per frame.
constexpr int kMeterGroup = 4;
constexpr int kMeterLanes = 4;  // groups worked out side by side
constexpr float kRiseKeep = 0.991f, kRiseTake = 0.009f, kFallKeep = 0.9997f, kFallTake = 0.0003f;

struct MeterSlopes {
  float slope[kMeterGroup + 1] = {};
};
constexpr MeterSlopes makeMeterSlopes() {
  MeterSlopes m;
  for (int k = 0; k <= kMeterGroup; ++k) {
    double s = 1.0;
    for (int i = 0; i < k; ++i) s *= static_cast<double>(kRiseKeep);
    for (int i = k; i < kMeterGroup; ++i) s *= static_cast<double>(kFallKeep);
    m.slope[k] = static_cast<float>(s);
  }
  return m;
}
constexpr MeterSlopes kMeterSlopes = makeMeterSlopes();

}  // namespace

float TarvoFXEngine::meterFrame(float level, float a) {
  if (!(a <= FLT_MAX)) return level;  // a faulty effect never freezes the meter
  return level < a ? level * kRiseKeep + a * kRiseTake : level * kFallKeep + a * kFallTake;
}

float TarvoFXEngine::followLevel(float level, const float* x, size_t frames, size_t stride) {
  size_t f = 0;
#if defined(TARVO_SSE)
  static_assert(kMeterGroup == 4 && kMeterLanes == 4, "written out for four groups of four");
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  const __m128 largest = _mm_set1_ps(FLT_MAX);
  const __m128 riseKeep = _mm_set1_ps(kRiseKeep), riseTake = _mm_set1_ps(kRiseTake);
  const __m128 fallKeep = _mm_set1_ps(kFallKeep), fallTake = _mm_set1_ps(kFallTake);
  alignas(16) float offsets[kMeterGroup + 1][kMeterLanes];
  for (; f + 16 <= frames; f += 16) {
    // Rows: the 4 groups of 4 frames; after the transposition a0..a3 hold
    // frame 0..3 of every group.
    __m128 a0, a1, a2, a3;
    if (stride == 2) {
      const float* p = x + 2 * f;
      a0 = _mm_shuffle_ps(_mm_loadu_ps(p), _mm_loadu_ps(p + 4), _MM_SHUFFLE(2, 0, 2, 0));
      a1 = _mm_shuffle_ps(_mm_loadu_ps(p + 8), _mm_loadu_ps(p + 12), _MM_SHUFFLE(2, 0, 2, 0));
      a2 = _mm_shuffle_ps(_mm_loadu_ps(p + 16), _mm_loadu_ps(p + 20), _MM_SHUFFLE(2, 0, 2, 0));
      a3 = _mm_shuffle_ps(_mm_loadu_ps(p + 24), _mm_loadu_ps(p + 28), _MM_SHUFFLE(2, 0, 2, 0));
    } else if (stride == 1) {
      a0 = _mm_loadu_ps(x + f);
      a1 = _mm_loadu_ps(x + f + 4);
      a2 = _mm_loadu_ps(x + f + 8);
      a3 = _mm_loadu_ps(x + f + 12);
    } else {
      break;
    }
    _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
    a0 = _mm_and_ps(a0, magnitude);
    a1 = _mm_and_ps(a1, magnitude);
    a2 = _mm_and_ps(a2, magnitude);
    a3 = _mm_and_ps(a3, magnitude);
    // A sample that is not finite (or a sum too large for a float) sends the
    // 16 frames through the frame-by-frame rule.
    const __m128 sum = _mm_add_ps(_mm_add_ps(a0, a1), _mm_add_ps(a2, a3));
    if (_mm_movemask_ps(_mm_cmpnle_ps(sum, largest)) != 0) {
      for (size_t i = f; i < f + 16; ++i) level = meterFrame(level, std::fabs(x[i * stride]));
      continue;
    }
    // o[k]: the largest offset with k rising frames among the frames so far.
    auto step = [&](__m128 o, __m128 fall) { return _mm_add_ps(_mm_mul_ps(o, fallKeep), fall); };
    auto rise = [&](__m128 o, __m128 take) { return _mm_add_ps(_mm_mul_ps(o, riseKeep), take); };
    __m128 o0 = _mm_mul_ps(a0, fallTake);
    __m128 o1 = _mm_mul_ps(a0, riseTake);
    __m128 fall = _mm_mul_ps(a1, fallTake), up = _mm_mul_ps(a1, riseTake);
    __m128 o2 = rise(o1, up);
    o1 = _mm_max_ps(step(o1, fall), rise(o0, up));
    o0 = step(o0, fall);
    fall = _mm_mul_ps(a2, fallTake);
    up = _mm_mul_ps(a2, riseTake);
    __m128 o3 = rise(o2, up);
    o2 = _mm_max_ps(step(o2, fall), rise(o1, up));
    o1 = _mm_max_ps(step(o1, fall), rise(o0, up));
    o0 = step(o0, fall);
    fall = _mm_mul_ps(a3, fallTake);
    up = _mm_mul_ps(a3, riseTake);
    const __m128 o4 = rise(o3, up);
    o3 = _mm_max_ps(step(o3, fall), rise(o2, up));
    o2 = _mm_max_ps(step(o2, fall), rise(o1, up));
    o1 = _mm_max_ps(step(o1, fall), rise(o0, up));
    o0 = step(o0, fall);
    _mm_store_ps(offsets[0], o0);
    _mm_store_ps(offsets[1], o1);
    _mm_store_ps(offsets[2], o2);
    _mm_store_ps(offsets[3], o3);
    _mm_store_ps(offsets[4], o4);
    // The level through each group in turn: scalar, as the level's own chain
    // is the cost here (a comparison across the lanes of one register takes
    // longer than the four maxima below).
    for (int j = 0; j < kMeterLanes; ++j) {
      const float* s = kMeterSlopes.slope;
      const float p0 = level * s[0] + offsets[0][j], p1 = level * s[1] + offsets[1][j];
      const float p2 = level * s[2] + offsets[2][j], p3 = level * s[3] + offsets[3][j];
      const float p4 = level * s[4] + offsets[4][j];
      level = std::max(std::max(std::max(p0, p1), std::max(p2, p3)), p4);
    }
  }
#endif
  for (; f < frames; ++f) level = meterFrame(level, std::fabs(x[f * stride]));
  return level;
}

TarvoFXEngine::TarvoFXEngine() : settings(), fx(settings), pendingPreset("") {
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

void TarvoFXEngine::serialize(std::vector<std::uint8_t>& out) { currentState().serialize(out); }

void TarvoFXEngine::deserialize(std::vector<std::uint8_t>& bytes) { load(bytes); }

bool TarvoFXEngine::loadFromFile(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  const bool read = readFile(path, bytes);
  return load(bytes) && read;
}

bool TarvoFXEngine::load(std::vector<std::uint8_t>& bytes) {
  // Editors not bound to presetLoaded learn of the load from this count.
  presetSerial.fetch_add(1, std::memory_order_release);
  stateSerial.fetch_add(1, std::memory_order_release);
  const bool running = isRunning && isRunning();
  if (!running) {
    // Host writes and a preset handed over to blocks that never came are
    // taken here, in a block's order, then the document is read straight
    // into the live preset.
    takeHostWrites();
    if (reclaimPendingPreset()) settings.preset.copyStateFrom(pendingPreset);
    const bool accepted = settings.preset.deserialize(bytes);
    if (accepted) {
      mixXYScene();
      publishPlaying();
    }
    report(currentState());
    return accepted;
  }
  // Optional members keep the values of the state the next block will have.
  TFXPreset next = currentState();
  if (!next.deserialize(bytes)) {
    report(currentState());
    return false;
  }
  reclaimPendingPreset();  // a preset not yet adopted is replaced by this one
  pendingPreset = next;
  // The audio thread never touches a name: the main thread, the only reader,
  // writes the live one here, and reads the pending preset while it waits.
  settings.preset.name = next.name;
  presetPending.store(kPresetReady, std::memory_order_release);
  report(currentState());
  return true;
}

void TarvoFXEngine::sendPresetToUI() { report(currentState()); }

TFXPreset TarvoFXEngine::currentState() {
  // Both flags are read before any data: while one is clear the audio thread
  // cannot begin that hand-over, since only this thread sets them, and it
  // clears one only once the live preset and its published copy show it.
  const bool orderWaiting = orderPending.load(std::memory_order_acquire);
  const bool presetWaiting = presetPending.load(std::memory_order_acquire) != kNoPreset;
  TFXPreset state;
  if (presetWaiting) {
    // Only this thread writes the pending preset; the audio thread at most reads it.
    state.name = pendingPreset.name;
    state.copyStateFrom(pendingPreset);
  } else {
    state.name = settings.preset.name;
    copyLive(state);
  }
  if (orderWaiting && TFXPreset::isValidOrder(pendingOrder))
    std::copy(pendingOrder, pendingOrder + 16, state.order);
  return state;
}

bool TarvoFXEngine::reclaimPendingPreset() {
  for (;;) {
    int state = presetPending.load(std::memory_order_acquire);
    if (state == kNoPreset) return false;
    if (state == kPresetReady) {
      if (presetPending.compare_exchange_weak(state, kNoPreset, std::memory_order_acq_rel))
        return true;
      continue;
    }
    std::this_thread::yield();  // the audio thread is copying; that takes microseconds
  }
}

void TarvoFXEngine::copyLive(TFXPreset& into) {
  for (;;) {
    // The live preset itself, when no block start wrote it meanwhile.
    const std::uint32_t before = liveSerial.load(std::memory_order_acquire);
    if ((before & 1u) == 0) {
      into.loadStateFrom(settings.preset);  // acquire loads: the check below comes after them
      if (liveSerial.load(std::memory_order_relaxed) == before) return;
    }
    // Else the newest whole published copy: the one being written is never
    // the newest, so a stalled audio thread leaves it readable.
    const int newest = publishedNewest.load(std::memory_order_acquire);
    if (newest < 0) {
      // The very first block start is under way; it takes microseconds and
      // calls nothing that could stall.
      std::this_thread::yield();
      continue;
    }
    const Published& copy = published[newest];
    const std::uint32_t serial = copy.serial.load(std::memory_order_acquire);
    if ((serial & 1u) != 0) continue;  // written again since: a newer one is whole
    into.loadStateFrom(copy.state);
    if (copy.serial.load(std::memory_order_relaxed) == serial) return;
  }
}

void TarvoFXEngine::publishLive() {
  const int older = publishedNewest.load(std::memory_order_relaxed) == 0 ? 1 : 0;
  Published& copy = published[older];
  const std::uint32_t serial = copy.serial.load(std::memory_order_relaxed);
  copy.serial.store(serial + 1, std::memory_order_relaxed);
  // Release stores: a reader that sees one of them sees the odd serial.
  copy.state.storeStateFrom(settings.preset);
  copy.serial.store(serial + 2, std::memory_order_release);
  publishedNewest.store(older, std::memory_order_release);
}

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
  playingScene.store(scene, std::memory_order_release);
  sceneSerial.fetch_add(1, std::memory_order_release);
}

void TarvoFXEngine::selectScene(int scene) {
  if (scene < 0 || scene >= TFXPreset::kNumScenes) return;
  if (isRunning && isRunning()) {
    pendingScene.store(scene, std::memory_order_release);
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
    const int pending = pendingScene.load(std::memory_order_acquire);
    const int target = (pending >= 0 && pending < TFXPreset::kNumScenes) ? pending : live.sceneNow();
    if (target < 0 || target >= TFXPreset::kNumScenes) {
      // The XY mix plays: nothing to write into; the parameter keeps showing the mix.
      if (index < params.size()) {
        TFXScene& mix = live.scenes[TFXPreset::kXYScene];
        float& shown = index == kParameterVolume ? mix.volume : mix.values[index];
        params[index]->value.store(std::atomic_ref<float>(shown).load(std::memory_order_relaxed),
                                   std::memory_order_release);
      }
      return;
    }
    if (running) {
      postHostWrite(index, unit, target, false);
      return;
    }
    // A write still waiting from before the audio stopped is older than this one.
    hostWrites[index].store(0, std::memory_order_relaxed);
    if (index == kParameterVolume) {
      live.scenes[target].volume = unit;
    } else {
      live.scenes[target].values[index] = unit;
    }
    return;
  }
  if (index == kParameterX || index == kParameterY) {
    if (running) {
      postHostWrite(index, unit, 0, true);
      return;
    }
    hostWrites[index].store(0, std::memory_order_relaxed);
    (index == kParameterX ? live.x : live.y) = unit;
    live.xyDirty = true;
  } else if (index == kParameterScene) {
    // Like a click on a scene: a stored scene plays, also after the XY mix;
    // a position written before it no longer switches to the mix.
    hostWrites[kParameterX].fetch_and(~kWriteToMix, std::memory_order_acq_rel);
    hostWrites[kParameterY].fetch_and(~kWriteToMix, std::memory_order_acq_rel);
    if (running) {
      postHostWrite(index, 0.0f, 0, false);
    } else {
      hostWrites[index].store(0, std::memory_order_relaxed);
      live.xyDirty = false;
    }
    selectScene(static_cast<int>(clampf(value, 0.0f, 7.0f)));
  }
}

void TarvoFXEngine::postHostWrite(unsigned index, float value, int scene, bool toMix) {
  if (index >= std::size(hostWrites)) return;
  const std::uint64_t word = kWriteWaiting | (toMix ? kWriteToMix : 0) |
                             (static_cast<std::uint64_t>(scene & 0xF) << 32) |
                             std::bit_cast<std::uint32_t>(value);
  hostWrites[index].store(word, std::memory_order_release);
  hostWritesWaiting.store(true, std::memory_order_release);
}

void TarvoFXEngine::takeHostWrites() {
  if (!hostWritesWaiting.load(std::memory_order_relaxed) ||
      !hostWritesWaiting.exchange(false, std::memory_order_acquire))
    return;
  TFXPreset& live = settings.preset;
  auto store = [](auto& field, auto value) {
    std::atomic_ref(field).store(value, std::memory_order_release);
  };
  // "scene" first: a position written after it switches to the mix again.
  if (hostWrites[kParameterScene].load(std::memory_order_relaxed) != 0 &&
      hostWrites[kParameterScene].exchange(0, std::memory_order_acquire) != 0)
    store(live.xyDirty, false);
  for (unsigned i = 0; i < std::size(hostWrites); ++i) {
    if (i == kParameterScene || hostWrites[i].load(std::memory_order_relaxed) == 0) continue;
    const std::uint64_t word = hostWrites[i].exchange(0, std::memory_order_acquire);
    if ((word & kWriteWaiting) == 0) continue;
    const float value = std::bit_cast<float>(static_cast<std::uint32_t>(word));
    const int scene = static_cast<int>((word >> 32) & 0xF);
    if (i == kParameterX || i == kParameterY) {
      store(i == kParameterX ? live.x : live.y, value);
      if ((word & kWriteToMix) != 0) store(live.xyDirty, true);
    } else if (scene < TFXPreset::kNumScenes) {
      // The parameter shows the value already: nothing to publish.
      store(i == kParameterVolume ? live.scenes[scene].volume : live.scenes[scene].values[i], value);
    }
  }
}

bool TarvoFXEngine::adoptHandOvers(Adopted& adopted) {
  TFXPreset& live = settings.preset;
  takeHostWrites();
  bool changed = false;
  if (pendingScene.load(std::memory_order_relaxed) != -1) {
    const int scene = pendingScene.exchange(-1, std::memory_order_acquire);
    if (scene >= 0 && scene < TFXPreset::kNumScenes) {
      changed = changed || live.currScene != scene;
      live.setSceneNow(scene);
    }
  }
  changed = mixXYScene() || changed;
  int ready = kPresetReady;
  if (presetPending.load(std::memory_order_relaxed) == kPresetReady &&
      presetPending.compare_exchange_strong(ready, kAdopting, std::memory_order_acquire,
                                            std::memory_order_relaxed)) {
    live.storeStateFrom(pendingPreset);  // replaces the XY mix of this block too
    adopted.preset = true;
    // A preset stored in the XY mix is mixed from its own scenes and position
    // before its first block sounds.
    mixXYScene();
    changed = true;
  }
  if (orderPending.load(std::memory_order_acquire)) {
    if (TFXPreset::isValidOrder(pendingOrder))
      for (int i = 0; i < TFXPreset::kNumEffects; ++i)
        std::atomic_ref<int>(live.order[i]).store(pendingOrder[i], std::memory_order_release);
    adopted.order = true;
  }
  return changed;
}

bool TarvoFXEngine::mixXYScene() {
  TFXPreset& live = settings.preset;
  if (!loadShared(live.xyDirty)) return false;
  live.setSceneNow(TFXPreset::kXYScene);
  settings.computeXYWeights(loadShared(live.x), loadShared(live.y));
  live.updateXYScene(settings.xyWeights);
  std::atomic_ref<bool>(live.xyDirty).store(false, std::memory_order_release);
  return true;
}

void TarvoFXEngine::startBlock() {
  // Other threads read the live preset meanwhile and drop what they read
  // when the serial moved.
  const std::uint32_t serial = liveSerial.load(std::memory_order_relaxed);
  liveSerial.store(serial + 1, std::memory_order_relaxed);
  // Every write below is a release store, so a reader that sees one of them
  // also sees the odd serial.
  Adopted adopted;
  const bool changed = adoptHandOvers(adopted);
  liveSerial.store(serial + 2, std::memory_order_release);
  publishLive();
  // Only now that the copy shows them may a save stop reading the hand-overs.
  if (adopted.preset) presetPending.store(kNoPreset, std::memory_order_release);
  if (adopted.order) orderPending.store(false, std::memory_order_release);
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
  // Position in sixteenths. A block that starts on a step ticks it at frame
  // 0; every later step inside the block is ticked on its own frame, the
  // frames before it processed first. Floor, not truncation, so positions
  // before zero count toward the next step as well.
  //
  // The host's beat position carries rounding: a step that falls exactly on
  // a frame can come out a hair before or after it. Distances within
  // kOnFrame of a whole frame are taken as that frame, so the step ticks on
  // the same frame whatever the block size (a step that truly lies between
  // frames ticks on the frame after it).
  constexpr double kOnFrame = 1e-4;
  // Beyond this many sixteenths a double no longer tells one step from the next.
  constexpr double kLongestSong = 4503599627370496.0;  // 2^52
  const double s = beatPosition * 4.0;
  const double sixteenth = 15.0 * static_cast<double>(settings.sampleRate) / clockTempo;
  const bool clock = std::fabs(s) < kLongestSong && sixteenth > 0.0 && std::isfinite(sixteenth);
  if (!clock) {
    runChain(0, frames, frames);
    return;
  }
  // A stopped host whose position stands still reaches no step ahead of it:
  // only one it stands on is ticked (once).
  const bool moving = playing || s > clockStart;
  if (!(s >= clockStart) || (playing && !clockWasPlaying))
    clockLastStep = std::numeric_limits<double>::quiet_NaN();
  clockStart = s;
  clockWasPlaying = playing;

  // Frames from the block's start to whole sixteenth n.
  auto distanceTo = [&](double n) {
    double distance = (n - s) * sixteenth;
    const double nearest = std::nearbyint(distance);
    if (std::fabs(distance - nearest) <= kOnFrame) distance = nearest;
    return std::max(distance, 0.0);
  };
  double n = std::floor(s);
  if ((s - n) * sixteenth > kOnFrame) n += 1.0;
  size_t begin = 0;
  // Step `step` on frame `at`: the frames before it are processed first.
  auto tickAt = [&](double step, size_t at) {
    if (step <= clockLastStep) return;  // ticked already: the host stands still
    if (at > begin) runChain(begin, at, frames);
    begin = at;
    for (auto& effect : fx.effects) effect->tick(stepInBar(step), 0, playing);
    clockLastStep = step;
  };
  if (sixteenth >= 1.0) {
    const double end = static_cast<double>(frames);
    for (;; n += 1.0) {
      const double distance = distanceTo(n);
      // An empty block that stands on a step still ticks it.
      if (!(distance < end) && !(frames == 0 && distance == 0.0)) break;
      if (!moving && distance > 0.0) break;
      tickAt(n, static_cast<size_t>(distance));
    }
  } else if (!moving || frames == 0) {
    if (distanceTo(n) == 0.0) tickAt(n, 0);
  } else {
    // Steps shorter than a frame (absurd tempi): each frame ticks the last
    // step that lies on it (one whose distance would be taken as the next
    // frame belongs to that one).
    for (size_t f = 0; f < frames; ++f) {
      const double last = std::ceil(s + (static_cast<double>(f + 1) - kOnFrame) / sixteenth) - 1.0;
      if (!(last < kLongestSong)) break;  // no counting that far
      if (last >= n) tickAt(last, f);
    }
  }
  runChain(begin, frames, frames);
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
      fx.effects[static_cast<size_t>(id)]->process(*piece);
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

  // The effects always see interleaved stereo: a mono block is doubled into
  // both channels. Samples that are not finite enter as silence, and finite
  // ones are limited to +-kInputLimit.
  const size_t samples = frames * 2;
  if (workBuffer.size() != samples) workBuffer.resize(samples);
  {
    // Branch-free, so the compiler can vectorise it.
    auto admit = [](float v) {
      const float limited = std::min(kInputLimit, std::max(-kInputLimit, v));
      return std::fabs(v) <= FLT_MAX ? limited : 0.0f;
    };
    float* work = workBuffer.data();
    const float* in = input.data();
    size_t done = 0;  // frames
#if defined(TARVO_SSE)
    // The same four at a time; the compiler does not pick the packed minimum
    // and maximum for std::min and std::max by itself (their NaN rules
    // differ, but a NaN becomes 0 here either way).
    const __m128 high = _mm_set1_ps(kInputLimit), low = _mm_set1_ps(-kInputLimit);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 largest = _mm_set1_ps(FLT_MAX);
    auto admit4 = [&](__m128 v) {
      const __m128 limited = _mm_min_ps(_mm_max_ps(v, low), high);
      return _mm_and_ps(limited, _mm_cmple_ps(_mm_and_ps(v, magnitude), largest));
    };
    if (channels == 2) {
      for (; done + 4 <= frames; done += 4) {
        _mm_storeu_ps(work + 2 * done, admit4(_mm_loadu_ps(in + 2 * done)));
        _mm_storeu_ps(work + 2 * done + 4, admit4(_mm_loadu_ps(in + 2 * done + 4)));
      }
    } else {
      for (; done + 4 <= frames; done += 4) {
        const __m128 v = admit4(_mm_loadu_ps(in + done));
        _mm_storeu_ps(work + 2 * done, _mm_unpacklo_ps(v, v));
        _mm_storeu_ps(work + 2 * done + 4, _mm_unpackhi_ps(v, v));
      }
    }
#endif
    if (channels == 2) {
      for (size_t i = 2 * done; i < 2 * frames; ++i) work[i] = admit(in[i]);
    } else {
      for (size_t f = done; f < frames; ++f) work[2 * f] = work[2 * f + 1] = admit(in[f]);
    }
  }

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
  settings.outputLevel = followLevel(settings.outputLevel, out, available, channels == 2 ? 2 : 1);
}
