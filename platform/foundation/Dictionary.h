#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A host state dictionary: named byte blobs. Stands in for the key/value state
// object a plug-in host saves and restores.
using Dictionary = std::map<std::string, std::vector<std::uint8_t>>;
