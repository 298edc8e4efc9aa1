// What the editor shows that moves without input: the view draws again only
// when it did.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "editor/TarvoFXApp.h"
#include "editor/panels/Modal.h"
#include "editor/panels/XFaderModal.h"
#include "framework/ui/RootLayer.h"
#include "engine/TarvoFXEngine.h"

namespace {

// FNV-1a over the bytes of each value.
class Fingerprint {
 public:
  void add(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
      hash ^= bytes[i];
      hash *= 1099511628211ull;
    }
  }
  void add(float v) { add(&v, sizeof v); }
  void add(int v) { add(&v, sizeof v); }
  std::uint64_t hash = 14695981039346656037ull;
};

}  // namespace

bool TarvoFXApp::valuesChanged() {
  const TFXPreset& live = engine->settings.preset;
  Fingerprint f;
  const int scene = std::clamp(live.sceneNow(), 0, TFXPreset::kXYScene);
  f.add(scene);
  f.add(loadShared(live.scenes[scene].volume));
  for (const float& v : live.scenes[scene].values) f.add(loadShared(v));
  f.add(static_cast<int>(loadShared(live.holding)));
  f.add(loadShared(live.x));
  f.add(loadShared(live.y));
  if (xyModal != nullptr && xyModal->visible && xyModal->getParent() != nullptr) {
    // The pad's letters follow the weights and its glow the level (in steps
    // finer than the glow shows). The weights' storage is made once, before
    // the audio runs; only their values change.
    for (const float& w : engine->settings.xyWeights) f.add(loadShared(w));
    f.add(std::round(engine->settings.outputLevel.load(std::memory_order_relaxed) * 256.0f));
  }
#ifdef TARVO_STANDALONE
  f.add(static_cast<int>(demoOn.load(std::memory_order_relaxed)));
  f.add(static_cast<int>(micOn.load(std::memory_order_relaxed)));
#endif
  const bool changed = f.hash != shownValues;
  shownValues = f.hash;
  return changed;
}

void TarvoFXApp::keyDown(int key) {
  constexpr int kEscape = 27;
  if (key != kEscape) return;
  // The root's children are drawn first to last: the last shown modal is on top.
  for (auto it = root->children.rbegin(); it != root->children.rend(); ++it) {
    auto* modal = dynamic_cast<Modal*>(*it);
    if (modal != nullptr && modal->visible) {
      modal->close();
      return;
    }
  }
}
