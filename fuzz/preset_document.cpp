// The preset document reader: any bytes are either refused, leaving the
// preset exactly as it was, or accepted, after which the preset holds only
// what the engine can play (amounts, volumes, x and y in 0..1, a scene in
// 0..8, an order that is a permutation) and writing and reading the document
// again is stable.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/TFXPreset.h"

namespace {

bool samePreset(const TFXPreset& a, const TFXPreset& b) {
  std::vector<std::uint8_t> da, db;
  a.serialize(da);
  b.serialize(db);
  return da == db && a.name == b.name;
}

bool unit(float v) { return v >= 0.0f && v <= 1.0f; }  // false for NaN too

bool playable(const TFXPreset& p) {
  if (p.currScene < 0 || p.currScene > TFXPreset::kXYScene) return false;
  if (!unit(p.x) || !unit(p.y) || !TFXPreset::isValidOrder(p.order)) return false;
  for (int s = 0; s < TFXPreset::kNumScenes; ++s) {
    if (!unit(p.scenes[s].volume)) return false;
    for (const float v : p.scenes[s].values)
      if (!unit(v)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  TFXPreset preset("Before");
  const TFXPreset untouched("Before");
  if (!preset.deserialize(bytes)) {
    if (!samePreset(preset, untouched)) std::abort();
    return 0;
  }
  if (!playable(preset)) std::abort();
  std::vector<std::uint8_t> written;
  preset.serialize(written);
  TFXPreset again("Other");
  std::vector<std::uint8_t> copy = written;
  if (!again.deserialize(copy)) std::abort();
  std::vector<std::uint8_t> rewritten;
  again.serialize(rewritten);
  if (rewritten != written) std::abort();
  return 0;
}
