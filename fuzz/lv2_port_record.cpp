// The port record an LV2 state carries back from a host's session: any text
// is either refused, leaving the values as they were, or accepted as twenty
// finite numbers that read back the same after being written again.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "hosts/auv3/Lv2Effect.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  constexpr std::uint32_t n = Lv2Effect::kParameterPorts;
  float values[n];
  for (float& v : values) v = -7.0f;
  if (!Lv2Effect::parsePortRecord(text, values)) {
    for (const float v : values)
      if (v != -7.0f) std::abort();
    return 0;
  }
  std::string again;
  for (std::uint32_t i = 0; i < n; ++i) {
    if (!std::isfinite(values[i])) std::abort();
    if (i > 0) again += ' ';
    char number[32];
    const auto written = std::to_chars(number, number + sizeof number, values[i]);
    again.append(number, written.ptr);
  }
  float reread[n];
  if (!Lv2Effect::parsePortRecord(again, reread)) std::abort();
  for (std::uint32_t i = 0; i < n; ++i)
    if (reread[i] != values[i]) std::abort();
  return 0;
}
