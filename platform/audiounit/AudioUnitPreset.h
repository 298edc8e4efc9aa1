#pragma once

#include <cstdint>
#include <string>

// A named state of a unit. Factory presets have numbers from 0 up; user
// presets, saved by the host, have negative numbers.
struct AudioUnitPreset {
  std::int64_t number = 0;
  std::string name;

  bool operator==(const AudioUnitPreset& other) const = default;
};

// One view size a host offers the unit's editor.
struct AudioUnitViewConfiguration {
  double width = 0;
  double height = 0;
  bool hostHasController = false;
};
