#pragma once

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>

#include <cstdint>

namespace testsupport {

// The plug-in's side of a test host that shows its editor: the sound library
// loaded through lv2_descriptor at 48 kHz, its 20 control ports reading
// `controls` (first set to the values the unit holds), stereo audio of
// kFrames and an empty event sequence connected, then activated. A test's
// fixture derives from this beside its window fixture and closes its
// editors before stopPlugin().
struct HostedPlugin {
  static constexpr std::uint32_t kFrames = 256;
  static constexpr std::uint32_t kControlPorts = 20;

  // `mapFeature` is the host's URID map; false when the plug-in did not load.
  bool startPlugin(const LV2_Feature& mapFeature);
  void stopPlugin();

  const LV2_Descriptor* plugin = nullptr;
  LV2_Handle instance = nullptr;
  float controls[kControlPorts] = {};
  float input[kFrames] = {};
  float outLeft[kFrames] = {};
  float outRight[kFrames] = {};
  LV2_Atom_Sequence events{};
};

}  // namespace testsupport
