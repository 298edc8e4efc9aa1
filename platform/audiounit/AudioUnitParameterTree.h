#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audiounit/AudioUnitParameter.h"

// The parameters a unit publishes to its host, with the unit's three blocks
// that give them meaning and the host's observers of value changes.
//
// Threads: the blocks may be called from any host thread; set them, and add
// host observers, before the host starts using the tree.
class AudioUnitParameterTree : public std::enable_shared_from_this<AudioUnitParameterTree> {
 public:
  using ValueObserver = std::function<void(AudioUnitParameter* parameter, float value)>;
  using ValueProvider = std::function<float(AudioUnitParameter* parameter)>;
  using StringFromValue =
      std::function<std::string(AudioUnitParameter* parameter, const float* value)>;
  using HostObserver = std::function<void(std::uint64_t address, float value)>;

  static std::shared_ptr<AudioUnitParameter> createParameter(
      const std::string& identifier, const std::string& name, std::uint64_t address, float min,
      float max, std::uint32_t unit, const std::string& unitName, std::uint32_t flags,
      const std::vector<std::string>& valueStrings);
  // A tree of these parameters; each parameter then belongs to it.
  static std::shared_ptr<AudioUnitParameterTree> createTree(
      std::vector<std::shared_ptr<AudioUnitParameter>> children);

  const std::vector<std::shared_ptr<AudioUnitParameter>>& allParameters() const {
    return parameters_;
  }
  // Null when no parameter has the address.
  AudioUnitParameter* parameterWithAddress(std::uint64_t address) const;

  // The unit's blocks.
  ValueObserver implementorValueObserver;
  ValueProvider implementorValueProvider;
  StringFromValue implementorStringFromValueCallback;

  // The host's observers: told of every value set on a parameter.
  void addParameterObserver(HostObserver observer);

 private:
  friend class AudioUnitParameter;
  explicit AudioUnitParameterTree(std::vector<std::shared_ptr<AudioUnitParameter>> children);

  std::vector<std::shared_ptr<AudioUnitParameter>> parameters_;
  std::vector<HostObserver> hostObservers_;
};
