#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

// A field of the live preset or the engine's shared settings that another
// thread may store while this one reads or writes it: one atomic access,
// never a plain one. Reads are relaxed loads; writes are release stores, as
// the engine's own.
template <typename T>
T loadShared(const T& value) {
  return std::atomic_ref<T>(const_cast<T&>(value)).load(std::memory_order_relaxed);
}
template <typename T>
void storeShared(T& field, std::type_identity_t<T> value) {
  std::atomic_ref<T>(field).store(value, std::memory_order_release);
}

// One scene: a volume and the sixteen effect amounts, by effect number.
struct TFXScene {
  float volume = 0.857f;  // 0..1; the engine maps it to 42 x volume - 36 dB
  float values[16] = {0, 0.5f, 0, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0, 0.5f, 0, 0};
};

// The whole user-visible state; also the preset file and the plug-in state.
// No lock: the live instance is shared with the audio thread as the engine
// describes (plain single-field writes, hand-overs for whole presets).
class TFXPreset {
 public:
  static constexpr int kNumScenes = 8;
  static constexpr int kXYScene = 8;
  static constexpr int kNumEffects = 16;

  // A name; a name containing ".tarvopreset" is also read as a preset file,
  // whose own name then replaces it (defaults stay when it cannot be read).
  explicit TFXPreset(const std::string& nameOrPath = "");

  std::string name;
  int currScene = 0;  // 0..7 scenes A..H, 8 the XY mix
  bool holding = false;
  float x = 0.5f;  // XY pad position, 0..1
  float y = 0.5f;
  int order[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  TFXScene scenes[9];
  bool xyDirty = false;  // scene 8 must be recomputed from x and y

  // The live preset's scene number crosses threads: the audio thread changes
  // it while the editor reads it to draw. Those two use these (atomic
  // access); a thread that alone uses the preset may use the field.
  int sceneNow() const {
    return std::atomic_ref<int>(const_cast<int&>(currScene)).load(std::memory_order_relaxed);
  }
  void setSceneNow(int scene) {
    std::atomic_ref<int>(currScene).store(scene, std::memory_order_release);
  }

  // Replaces `out` with the compact JSON document (keys in byte order).
  void serialize(std::vector<std::uint8_t>& out) const;
  // All or nothing: true when the document was accepted; a rejected document
  // is logged and changes nothing. Amounts, volumes, x and y are limited to
  // 0..1; a "currScene" outside 0..8 or an "order" that is not a permutation
  // of 0..15 rejects the document. Afterwards xyDirty is set exactly when the
  // preset is in the XY mix, so its scene 8 is mixed afresh.
  bool deserialize(std::vector<std::uint8_t>& bytes);
  // Recomputes scene 8 from the weights when the XY mix is current and dirty.
  // Its stores are atomic (release), so another thread may read the live
  // preset's scene 8 meanwhile.
  // `xyDirty` is taken with one exchange, so a position stored with a new
  // `xyDirty` while this runs is mixed by the next call, never lost.
  void updateXYScene(const std::vector<float>& weights);
  // Sets scene 8 to the weighted sum of scenes 0..7 (`count` weights, at
  // most 8), with atomic stores; leaves xyDirty alone.
  void mixXYScene(const float* weights, int count);

  // Copies every member except the name. Allocates nothing, so the audio
  // thread can adopt a preset without touching the string.
  void copyStateFrom(const TFXPreset& other);
  // The same, field by field as atomic stores (release) into this preset:
  // for a preset that another thread reads (with loadStateFrom) while this
  // one writes it.
  void storeStateFrom(const TFXPreset& other);
  // The same, field by field as atomic loads (acquire) from `other`: for a
  // preset that another thread writes (with storeStateFrom) meanwhile. The
  // copy is consistent only when the writer has told, by other means, that
  // it did not write during it.
  void loadStateFrom(const TFXPreset& other);
  // True when the sixteen entries are each effect number exactly once.
  static bool isValidOrder(const int* order);
};
