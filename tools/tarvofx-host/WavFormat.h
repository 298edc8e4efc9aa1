#pragma once

#include <cstddef>
#include <cstdint>

// Format codes of the format chunk.
inline constexpr std::uint16_t kFormatPcm = 1;
inline constexpr std::uint16_t kFormatFloat = 3;
inline constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// The sub-format identifier of an extensible format chunk after its first
// two bytes (the format code).
inline constexpr std::uint8_t kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                    0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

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
