#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/TFXPreset.h"

// Whole files as the tools' tests read and write them.
namespace filebytes {

inline std::string textOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::uint8_t> bytesOf(const std::string& path) {
  const std::string text = textOf(path);
  return {text.begin(), text.end()};
}

inline void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A default preset named `name`, as its file holds it.
inline std::vector<std::uint8_t> presetBytes(const std::string& name) {
  TFXPreset preset(name);
  std::vector<std::uint8_t> bytes;
  preset.serialize(bytes);
  return bytes;
}

}  // namespace filebytes
