/*
 * Stores a parameter's value and routes reads, writes and text through its tree's implementor
 * blocks, reached through a weak pointer that the tree sets.
 */
#include "platform/audiounit/AudioUnitParameter.h"

#include <cstdio>

#include "platform/audiounit/AudioUnitParameterTree.h"

AudioUnitParameter::AudioUnitParameter(std::string identifier, std::string name,
                                       std::uint64_t address, float min, float max,
                                       std::uint32_t unit, std::string unitName,
                                       std::uint32_t flags, std::vector<std::string> valueStrings)
    : identifier_(std::move(identifier)),
      name_(std::move(name)),
      address_(address),
      min_(min),
      max_(max),
      unit_(unit),
      unitName_(std::move(unitName)),
      flags_(flags),
      valueStrings_(std::move(valueStrings)) {}

float AudioUnitParameter::value() const {
  // An installed provider wins over the stored value; once the tree is gone, the stored value
  // answers.
  const auto tree = tree_.lock();
  if (tree && tree->implementorValueProvider)
    return tree->implementorValueProvider(const_cast<AudioUnitParameter*>(this));
  return value_.load(std::memory_order_acquire);
}

void AudioUnitParameter::setValue(float value) {
  // Stored first, so value() without a provider already answers the new value when the observers
  // run.
  value_.store(value, std::memory_order_release);
  const auto tree = tree_.lock();
  if (!tree) return;
  if (tree->implementorValueObserver) tree->implementorValueObserver(this, value);
  for (const auto& observer : tree->hostObservers_) observer(address_, value);
}

std::string AudioUnitParameter::stringFromValue(const float* value) const {
  const auto tree = tree_.lock();
  if (tree && tree->implementorStringFromValueCallback)
    return tree->implementorStringFromValueCallback(const_cast<AudioUnitParameter*>(this), value);
  char text[64];
  // 0.5 gives "0.50"; even the largest float needs about 42 characters here, within the 64.
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value ? *value : this->value()));
  return text;
}
