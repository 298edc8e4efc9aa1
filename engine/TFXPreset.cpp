#include "engine/TFXPreset.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <type_traits>
#include <nlohmann/json.hpp>

#include "framework/core/Files.h"
#include "framework/core/Log.h"

using json = nlohmann::json;

namespace {

const TFXScene kRestScene;

template <class T>
void store(T& field, T value) {
  std::atomic_ref<T>(field).store(value, std::memory_order_release);
}

// A number that may be written into the document: finite and within 0..1;
// NaN falls back to the member's default.
float clampUnit(float v, float fallback) {
  if (std::isnan(v)) return fallback;
  if (v < 0.0f) return 0.0f;
  if (v > 1.0f) return 1.0f;
  return v;
}

// The checks below report false for any member of the wrong type; a boolean
// is not a number here (the JSON library would convert it).
bool readNumber(const json& value, double& out) {
  if (!value.is_number()) return false;
  out = value.get<double>();
  return std::isfinite(out);
}

bool readUnit(const json& value, float& out) {
  double d = 0;
  if (!readNumber(value, d)) return false;
  out = static_cast<float>(d < 0.0 ? 0.0 : (d > 1.0 ? 1.0 : d));
  return true;
}

// Truncation toward zero into lo..hi; false when the number lies outside.
bool readIndex(const json& value, int lo, int hi, int& out) {
  double d = 0;
  if (!readNumber(value, d)) return false;
  d = std::trunc(d);
  if (d < lo || d > hi) return false;
  out = static_cast<int>(d);
  return true;
}

// An optional member, or null when it is absent or null (the preset's value stays).
const json* optionalMember(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

bool readScene(const json& entry, TFXScene& scene) {
  if (!entry.is_object()) return false;
  auto values = entry.find("values");
  if (values == entry.end() || !values->is_array() || values->size() < 16) return false;
  for (int i = 0; i < 16; ++i) {
    if (!readUnit((*values)[static_cast<size_t>(i)], scene.values[i])) return false;
  }
  if (const json* volume = optionalMember(entry, "volume")) {
    if (!readUnit(*volume, scene.volume)) return false;
  }
  return true;
}

// Reads the document into `p`, which holds the current values to start with.
bool readDocument(const std::vector<std::uint8_t>& bytes, TFXPreset& p) {
  if (bytes.empty()) return false;
  const char* text = reinterpret_cast<const char*>(bytes.data());
  const json doc = json::parse(text, text + bytes.size(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return false;

  auto name = doc.find("name");
  if (name == doc.end() || !name->is_string()) return false;
  p.name = name->get<std::string>();

  auto order = doc.find("order");
  if (order == doc.end() || !order->is_array() || order->size() < 16) return false;
  for (int i = 0; i < 16; ++i) {
    if (!readIndex((*order)[static_cast<size_t>(i)], 0, 15, p.order[i])) return false;
  }
  if (!TFXPreset::isValidOrder(p.order)) return false;

  if (const json* scene = optionalMember(doc, "currScene")) {
    if (!readIndex(*scene, 0, TFXPreset::kXYScene, p.currScene)) return false;
  }
  if (const json* holding = optionalMember(doc, "holding")) {
    if (!holding->is_boolean()) return false;
    p.holding = holding->get<bool>();
  }
  if (const json* x = optionalMember(doc, "x")) {
    if (!readUnit(*x, p.x)) return false;
  }
  if (const json* y = optionalMember(doc, "y")) {
    if (!readUnit(*y, p.y)) return false;
  }

  auto scenes = doc.find("scenes");
  if (scenes == doc.end() || !scenes->is_array() || scenes->size() < TFXPreset::kNumScenes)
    return false;
  for (int k = 0; k < TFXPreset::kNumScenes; ++k) {
    if (!readScene((*scenes)[static_cast<size_t>(k)], p.scenes[k])) return false;
  }
  return true;
}

}  // namespace

TFXPreset::TFXPreset(const std::string& nameOrPath) : name(nameOrPath) {
  if (nameOrPath.find(".tarvopreset") == std::string::npos) return;
  std::vector<std::uint8_t> bytes;
  readFile(nameOrPath, bytes);
  deserialize(bytes);
}

void TFXPreset::serialize(std::vector<std::uint8_t>& out) const {
  // What the live preset holds is written as a document that reads back:
  // amounts and volumes within 0..1, a valid scene and order.
  json doc = json::object();
  doc["name"] = name;
  json orderArray = json::array();
  const bool orderOk = isValidOrder(order);
  for (int i = 0; i < kNumEffects; ++i) orderArray.push_back(orderOk ? order[i] : i);
  doc["order"] = std::move(orderArray);
  doc["currScene"] = (currScene >= 0 && currScene <= kXYScene) ? currScene : 0;
  doc["holding"] = holding;
  doc["x"] = clampUnit(x, 0.5f);
  doc["y"] = clampUnit(y, 0.5f);
  json sceneArray = json::array();
  for (int k = 0; k < kNumScenes; ++k) {
    json values = json::array();
    for (int i = 0; i < kNumEffects; ++i)
      values.push_back(clampUnit(scenes[k].values[i], kRestScene.values[i]));
    json scene = json::object();
    scene["values"] = std::move(values);
    scene["volume"] = clampUnit(scenes[k].volume, kRestScene.volume);
    sceneArray.push_back(std::move(scene));
  }
  doc["scenes"] = std::move(sceneArray);
  // A name that is not valid UTF-8 (typed in, or given to the constructor)
  // is written with replacement characters instead of failing the save.
  const std::string text = doc.dump(-1, ' ', false, json::error_handler_t::replace);
  out.assign(text.begin(), text.end());
}

bool TFXPreset::deserialize(std::vector<std::uint8_t>& bytes) {
  TFXPreset next;
  next.name = name;
  next.copyStateFrom(*this);
  bool ok = false;
  try {
    ok = readDocument(bytes, next);
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok) {
    Log::e() << "Error parsing in TFXPreset::deserialize()";
    return false;
  }
  // A loaded preset's scene 8 is stale exactly when it is in the XY mix.
  next.xyDirty = next.currScene == kXYScene;
  name = std::move(next.name);
  copyStateFrom(next);
  return true;
}

void TFXPreset::updateXYScene(const std::vector<float>& weights) {
  // The editor and the audio thread both call this: every shared field is
  // read and written atomically.
  if (loadShared(currScene) != kXYScene || !loadShared(xyDirty)) return;
  if (!std::atomic_ref<bool>(xyDirty).exchange(false, std::memory_order_acq_rel)) return;
  mixXYScene(weights.data(), static_cast<int>(std::min(weights.size(), size_t{kNumScenes})));
}

void TFXPreset::mixXYScene(const float* weights, int count) {
  count = std::min(count, kNumScenes);
  TFXScene& mix = scenes[kXYScene];
  float volume = 0;
  for (int k = 0; k < count; ++k) volume += weights[k] * loadShared(scenes[k].volume);
  store(mix.volume, volume);
  for (int i = 0; i < kNumEffects; ++i) {
    float v = 0;
    for (int k = 0; k < count; ++k) v += weights[k] * loadShared(scenes[k].values[i]);
    store(mix.values[i], v);
  }
}

namespace {

// One way of copying a field: plain, or an atomic store or load.
struct PlainCopy {
  template <class T>
  void operator()(T& to, const T& from) const {
    to = from;
  }
};
// Release stores and acquire loads (plain moves on x86 and, for these
// sizes, on ARM's load-acquire and store-release forms): a reader that sees
// one stored value also sees the serial its writer counted before it.
struct StoreCopy {
  template <class T>
  void operator()(T& to, const T& from) const {
    // The source is the live preset, which the editor stores into meanwhile.
    const T value = std::atomic_ref<T>(const_cast<T&>(from)).load(std::memory_order_relaxed);
    std::atomic_ref<T>(to).store(value, std::memory_order_release);
  }
};
struct LoadCopy {
  template <class T>
  void operator()(T& to, const T& from) const {
    to = std::atomic_ref<T>(const_cast<T&>(from)).load(std::memory_order_acquire);
  }
};

template <class Copy>
void copyState(TFXPreset& to, const TFXPreset& from, Copy copy) {
  if constexpr (!std::is_same_v<Copy, PlainCopy>) copy(to.currScene, from.currScene);
  copy(to.holding, from.holding);
  copy(to.x, from.x);
  copy(to.y, from.y);
  for (int i = 0; i < TFXPreset::kNumEffects; ++i) copy(to.order[i], from.order[i]);
  for (int k = 0; k <= TFXPreset::kXYScene; ++k) {
    copy(to.scenes[k].volume, from.scenes[k].volume);
    for (int i = 0; i < TFXPreset::kNumEffects; ++i) copy(to.scenes[k].values[i], from.scenes[k].values[i]);
  }
  copy(to.xyDirty, from.xyDirty);
}

}  // namespace

void TFXPreset::copyStateFrom(const TFXPreset& other) {
  // The scene number is read by an editor while the audio thread plays.
  setSceneNow(other.currScene);
  copyState(*this, other, PlainCopy{});
}

void TFXPreset::storeStateFrom(const TFXPreset& other) { copyState(*this, other, StoreCopy{}); }

void TFXPreset::loadStateFrom(const TFXPreset& other) { copyState(*this, other, LoadCopy{}); }

bool TFXPreset::isValidOrder(const int* order) {
  unsigned seen = 0;
  for (int i = 0; i < kNumEffects; ++i) {
    const int id = order[i];
    if (id < 0 || id >= kNumEffects) return false;
    seen |= 1u << id;
  }
  return seen == 0xFFFFu;
}
