#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/Plugin.h"

// A plug-in whose state is a byte string: serialize writes `state`,
// deserialize records what it was given.
class FakePlugin : public Plugin {
 public:
  std::string getName() override { return "tarvofx"; }
  void serialize(std::vector<std::uint8_t>& out) override { out = state; }
  void deserialize(std::vector<std::uint8_t>& bytes) override { received.push_back(bytes); }

  void setState(const std::string& text) { state.assign(text.begin(), text.end()); }
  std::string lastReceived() const {
    return received.empty() ? std::string("(none)")
                            : std::string(received.back().begin(), received.back().end());
  }

  std::vector<std::uint8_t> state;
  std::vector<std::vector<std::uint8_t>> received;
};
