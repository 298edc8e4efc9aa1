#pragma once

// urid:map and urid:unmap for the benchmarks' own LV2 hosts (a linear search:
// for making instances, not for the blocks).

#include <lv2/urid/urid.h>

#include <string>
#include <vector>

namespace lv2bench {

struct UridMap {
  std::vector<std::string> uris;
  LV2_URID_Map map{this, &UridMap::mapUri};
  LV2_URID_Unmap unmap{this, &UridMap::unmapUri};

  static LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri) {
    auto* self = static_cast<UridMap*>(handle);
    for (size_t i = 0; i < self->uris.size(); ++i)
      if (self->uris[i] == uri) return static_cast<LV2_URID>(i + 1);
    self->uris.emplace_back(uri);
    return static_cast<LV2_URID>(self->uris.size());
  }
  static const char* unmapUri(LV2_URID_Unmap_Handle handle, LV2_URID urid) {
    auto* self = static_cast<UridMap*>(handle);
    return urid >= 1 && urid <= self->uris.size() ? self->uris[urid - 1].c_str() : nullptr;
  }
  LV2_URID id(const char* uri) { return map.map(map.handle, uri); }
};

}  // namespace lv2bench
