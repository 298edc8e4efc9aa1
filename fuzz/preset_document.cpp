// The preset document reader: any bytes are either refused, leaving the
// preset exactly as it was, or accepted, after which writing and reading the
// document again is stable.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  TFXPreset preset("Before");
  const TFXPreset untouched("Before");
  if (!preset.deserialize(bytes)) {
    if (!samePreset(preset, untouched)) std::abort();
    return 0;
  }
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
