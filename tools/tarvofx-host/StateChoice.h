#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/tarvofx-host/HostFailure.h"
#include "tools/tarvofx-host/HostOptions.h"

class AudioUnitBase;
class PluginLibrary;
class UserPresetStore;

// The state a command renders or saves: a saved state (--load-state), a
// user preset, a factory preset, or the one the unit starts with. Each is
// checked to have loaded: the unit says nothing when it refuses a preset
// document, and a render with some other sound would be no answer.
class StateChoice {
 public:
  // The bytes of a saved state: a regular file of at most a few megabytes,
  // read before the plug-in loads.
  static std::optional<HostFailure> readFile(const std::string& path, std::vector<std::uint8_t>& bytes);

  // Fails when the unit's list of factory presets was left empty because
  // memory ran out as it was made (its data folder holds some).
  static std::optional<HostFailure> checkFactoryPresets(AudioUnitBase& unit, const PluginLibrary& library);

  // Loads into `unit` what the options choose; `stateBytes` are those
  // readFile() gave for --load-state.
  static std::optional<HostFailure> load(const HostOptions& options,
                                         const std::vector<std::uint8_t>& stateBytes,
                                         const UserPresetStore& userPresets,
                                         const PluginLibrary& library, AudioUnitBase& unit);
};
