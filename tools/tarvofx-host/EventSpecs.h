#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tools/tarvofx-host/HostFailure.h"
#include "tools/tarvofx-host/OfflineHost.h"

class AudioUnitBase;

// The render events the command line gives, checked against the unit and
// the render's length (`frames`, the input and its tail).
class EventSpecs {
 public:
  // "NAME|SYMBOL|ADDRESS=VALUE[@FRAME]": a parameter by its name as listed,
  // its LV2 port symbol or its address; the value within its range.
  static std::optional<HostFailure> parameter(const std::string& spec, AudioUnitBase& unit,
                                              std::uint64_t frames, OfflineHost::ParameterChange& change);
  // "HEX[,HEX[,HEX]][@FRAME]": one to three MIDI bytes.
  static std::optional<HostFailure> midi(const std::string& spec, std::uint64_t frames,
                                         OfflineHost::Midi& midi);
};
