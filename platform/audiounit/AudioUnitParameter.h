#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AudioUnitParameterTree;

// One host-automatable value of an audio unit, found by its address. Reading
// and writing go through the blocks its tree's implementor installed, so the
// unit decides what a value means. Any host thread.
class AudioUnitParameter {
 public:
  AudioUnitParameter(std::string identifier, std::string name, std::uint64_t address, float min,
                     float max, std::uint32_t unit, std::string unitName, std::uint32_t flags,
                     std::vector<std::string> valueStrings);
  AudioUnitParameter(const AudioUnitParameter&) = delete;
  AudioUnitParameter& operator=(const AudioUnitParameter&) = delete;

  const std::string& identifier() const { return identifier_; }
  const std::string& displayName() const { return name_; }
  std::uint64_t address() const { return address_; }
  float minValue() const { return min_; }
  float maxValue() const { return max_; }
  std::uint32_t unit() const { return unit_; }
  const std::string& unitName() const { return unitName_; }
  std::uint32_t flags() const { return flags_; }
  const std::vector<std::string>& valueStrings() const { return valueStrings_; }

  // The tree's value provider's answer, or the last value set when there is
  // no provider (or no tree).
  float value() const;
  // Stores the value, then tells the tree's value observer and the host's
  // parameter observers.
  void setValue(float value);
  // The tree's string-from-value text for `value` (null: the current value);
  // without that block the value with two decimals.
  std::string stringFromValue(const float* value) const;

 private:
  friend class AudioUnitParameterTree;

  std::string identifier_;
  std::string name_;
  std::uint64_t address_;
  float min_;
  float max_;
  std::uint32_t unit_;
  std::string unitName_;
  std::uint32_t flags_;
  std::vector<std::string> valueStrings_;
  std::atomic<float> value_{0};
  std::weak_ptr<AudioUnitParameterTree> tree_;
};
