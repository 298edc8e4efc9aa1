#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/tarvofx-host/WavFormat.h"

// Sound in memory: interleaved float samples.
struct WavAudio {
  int sampleRate = 48000;
  int channels = 2;
  std::vector<float> samples;  // frames x channels, interleaved

  size_t frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
};

// Whole WAV files in memory, for short sounds (tests, tools): the same
// reading and writing as WavReader and WavWriter.
class WavFile {
 public:
  using Encoding = WavFormat::Encoding;

  static std::optional<WavAudio> parse(const std::vector<std::uint8_t>& bytes, std::string& error);
  // A plain RIFF file with no reserved ds64 room.
  static std::vector<std::uint8_t> encode(const WavAudio& audio, Encoding encoding);

  static std::optional<WavAudio> read(const std::string& path, std::string& error);
  static bool write(const std::string& path, const WavAudio& audio, Encoding encoding,
                    std::string& error);
};
