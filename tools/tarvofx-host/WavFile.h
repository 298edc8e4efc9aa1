#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Sound in memory: interleaved float samples.
struct WavAudio {
  int sampleRate = 48000;
  int channels = 2;
  std::vector<float> samples;  // frames x channels, interleaved

  size_t frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
};

// Reads and writes WAV files of 16-bit integer or 32-bit float samples, 1 to
// 8 channels. Files are outside input: every chunk length is checked against
// the bytes there are, and anything else is refused with a reason.
class WavFile {
 public:
  enum class Encoding { pcm16, float32 };

  static std::optional<WavAudio> parse(const std::vector<std::uint8_t>& bytes, std::string& error);
  static std::vector<std::uint8_t> encode(const WavAudio& audio, Encoding encoding);

  static std::optional<WavAudio> read(const std::string& path, std::string& error);
  static bool write(const std::string& path, const WavAudio& audio, Encoding encoding,
                    std::string& error);
};
