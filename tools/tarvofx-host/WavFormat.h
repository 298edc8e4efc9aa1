#pragma once

#include <cstddef>
#include <cstdint>

// The sample layout of a WAV file's data chunk: interleaved frames of
// little-endian samples.
struct WavFormat {
  enum class Encoding { pcm16, pcm24, float32 };

  Encoding encoding = Encoding::pcm16;
  std::uint32_t channels = 2;      // 1 to kMaxChannels
  std::uint32_t sampleRate = 48000;  // 1 to kMaxSampleRate

  static constexpr std::uint32_t kMaxChannels = 64;
  static constexpr std::uint32_t kMaxSampleRate = 768000;

  std::size_t bytesPerSample() const {
    return encoding == Encoding::pcm16 ? 2 : encoding == Encoding::pcm24 ? 3 : 4;
  }
  std::size_t bytesPerFrame() const { return bytesPerSample() * channels; }

  // Integer samples use one scale both ways: code / 2^(bits-1) on reading,
  // value x 2^(bits-1) (rounded, limited to the codes there are) on writing,
  // so reading and writing without processing gives the codes back exactly.
  static constexpr float kScale16 = 32768.0f;
  static constexpr float kScale24 = 8388608.0f;
};
