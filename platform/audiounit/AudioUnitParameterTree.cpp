/*
 * Builds the parameter tree a unit publishes. Parameters are made on their own, then passed to
 * createTree, which stores them and points each one back at the tree. Lookups by address scan that
 * stored list.
 */
#include "platform/audiounit/AudioUnitParameterTree.h"

std::shared_ptr<AudioUnitParameter> AudioUnitParameterTree::createParameter(
    const std::string& identifier, const std::string& name, std::uint64_t address, float min,
    float max, std::uint32_t unit, const std::string& unitName, std::uint32_t flags,
    const std::vector<std::string>& valueStrings) {
  return std::make_shared<AudioUnitParameter>(identifier, name, address, min, max, unit, unitName,
                                              flags, valueStrings);
}

AudioUnitParameterTree::AudioUnitParameterTree(
    std::vector<std::shared_ptr<AudioUnitParameter>> children)
    : parameters_(std::move(children)) {}

std::shared_ptr<AudioUnitParameterTree> AudioUnitParameterTree::createTree(
    std::vector<std::shared_ptr<AudioUnitParameter>> children) {
  // Null entries are dropped first, so every stored parameter can be dereferenced here and in
  // parameterWithAddress.
  std::erase(children, nullptr);
  // The constructor is private, so std::make_shared cannot reach it; the pointer is wrapped by
  // hand.
  std::shared_ptr<AudioUnitParameterTree> tree(new AudioUnitParameterTree(std::move(children)));
  for (const auto& parameter : tree->parameters_) parameter->tree_ = tree;
  return tree;
}

AudioUnitParameter* AudioUnitParameterTree::parameterWithAddress(std::uint64_t address) const {
  // Linear scan: if two parameters share an address, the earlier one wins.
  for (const auto& parameter : parameters_)
    if (parameter->address() == address) return parameter.get();
  return nullptr;
}

void AudioUnitParameterTree::addParameterObserver(HostObserver observer) {
  hostObservers_.push_back(std::move(observer));
}
