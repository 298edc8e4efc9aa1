#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/audiounit/AudioUnitPreset.h"
#include "platform/audiounit/AudioUnitTypes.h"
#include "platform/foundation/Dictionary.h"

// The user presets a host saved for a unit: one file per preset,
// "<name>.aupreset", in one folder, holding the preset's number and the
// unit's state dictionary (StateArchive). Main thread.
//
// Preset names come from the host: a name that could leave the folder
// (empty, ".", "..", a path separator, a control character) is refused.
class UserPresetStore {
 public:
  explicit UserPresetStore(std::string folder);

  const std::string& folder() const { return folder_; }
  // The presets found, by name in byte order; unreadable files are skipped.
  std::vector<AudioUnitPreset> presets() const;
  // Replaces a preset of the same name. Only negative numbers are user presets.
  bool save(const AudioUnitPreset& preset, const Dictionary& state, AudioUnitError* error);
  // The state saved under the preset's name.
  std::optional<Dictionary> state(const AudioUnitPreset& preset, AudioUnitError* error) const;

  static bool isValidName(const std::string& name);
  // The file that holds (or would hold) the preset named `name`.
  std::string fileFor(const std::string& name) const;

  // What a preset file holds: the preset's number and the unit's state.
  struct Contents {
    std::int64_t number;
    Dictionary state;
  };
  // A preset file's bytes as the store reads them; none when they are not a
  // whole user preset (a negative number and a state).
  static std::optional<Contents> parse(const std::vector<std::uint8_t>& bytes);

 private:
  struct Entry {
    AudioUnitPreset preset;
    Dictionary state;
  };
  std::optional<Entry> read(const std::string& file) const;

  std::string folder_;
};
