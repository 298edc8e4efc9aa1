#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/foundation/Dictionary.h"

// The byte form of a state dictionary, for files a host keeps (saved states,
// user presets): "TFXS", an entry count, then per entry the key's length and
// bytes and the value's length and bytes; lengths are 32-bit little-endian.
class StateArchive {
 public:
  static std::vector<std::uint8_t> encode(const Dictionary& dictionary);
  // Nothing for bytes that are not exactly one archive (wrong magic, a length
  // past the end, bytes left over, a key twice): files are outside input.
  static std::optional<Dictionary> decode(const std::vector<std::uint8_t>& bytes);
};
