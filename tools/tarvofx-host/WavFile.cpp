#include "tools/tarvofx-host/WavFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

std::uint32_t u32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void putText(std::vector<std::uint8_t>& out, const char* text) {
  for (; *text != '\0'; ++text) out.push_back(static_cast<std::uint8_t>(*text));
}
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

}  // namespace

std::optional<WavAudio> WavFile::parse(const std::vector<std::uint8_t>& bytes, std::string& error) {
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    error = "not a WAV file";
    return std::nullopt;
  }
  std::uint16_t format = 0, channels = 0, bits = 0;
  std::uint32_t rate = 0;
  bool haveFormat = false;
  const std::uint8_t* data = nullptr;
  size_t dataSize = 0;
  size_t at = 12;
  while (bytes.size() - at >= 8) {
    const std::uint8_t* chunk = bytes.data() + at;
    const size_t size = u32(chunk + 4);
    const size_t available = bytes.size() - at - 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16 || size > available) break;
      format = u16(chunk + 8);
      channels = u16(chunk + 10);
      rate = u32(chunk + 12);
      bits = u16(chunk + 22);
      if (format == kFormatExtensible && size >= 40) format = u16(chunk + 32);
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      data = chunk + 8;
      dataSize = std::min(size, available);  // a truncated file keeps what it has
      break;
    }
    if (size > available) break;
    at += 8 + size + (size & 1);
  }
  if (!haveFormat || data == nullptr) {
    error = "no format or no data chunk";
    return std::nullopt;
  }
  const bool pcm16 = format == kFormatPcm && bits == 16;
  const bool float32 = format == kFormatFloat && bits == 32;
  if (!pcm16 && !float32) {
    error = "only 16-bit integer and 32-bit float samples are read";
    return std::nullopt;
  }
  if (channels < 1 || channels > 8 || rate < 1 || rate > 768000) {
    error = "unsupported channel count or sample rate";
    return std::nullopt;
  }
  WavAudio audio;
  audio.sampleRate = static_cast<int>(rate);
  audio.channels = channels;
  const size_t width = pcm16 ? 2 : 4;
  const size_t frames = dataSize / (width * channels);
  audio.samples.resize(frames * channels);
  for (size_t i = 0; i < audio.samples.size(); ++i) {
    const std::uint8_t* p = data + i * width;
    if (pcm16) {
      audio.samples[i] = static_cast<float>(static_cast<std::int16_t>(u16(p))) / 32768.0f;
    } else {
      const std::uint32_t raw = u32(p);
      float f;
      std::memcpy(&f, &raw, 4);
      audio.samples[i] = f;
    }
  }
  return audio;
}

std::vector<std::uint8_t> WavFile::encode(const WavAudio& audio, Encoding encoding) {
  const bool pcm16 = encoding == Encoding::pcm16;
  const std::uint16_t width = pcm16 ? 2 : 4;
  const auto channels = static_cast<std::uint16_t>(audio.channels);
  const auto dataSize = static_cast<std::uint32_t>(audio.samples.size() * width);
  std::vector<std::uint8_t> out;
  out.reserve(44 + dataSize);
  putText(out, "RIFF");
  put32(out, 36 + dataSize);
  putText(out, "WAVEfmt ");
  put32(out, 16);
  put16(out, pcm16 ? kFormatPcm : kFormatFloat);
  put16(out, channels);
  put32(out, static_cast<std::uint32_t>(audio.sampleRate));
  put32(out, static_cast<std::uint32_t>(audio.sampleRate) * channels * width);
  put16(out, static_cast<std::uint16_t>(channels * width));
  put16(out, static_cast<std::uint16_t>(width * 8));
  putText(out, "data");
  put32(out, dataSize);
  for (const float sample : audio.samples) {
    if (pcm16) {
      const float s = std::isfinite(sample) ? std::clamp(sample, -1.0f, 1.0f) : 0.0f;
      put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(s * 32767.0f))));
    } else {
      std::uint32_t raw;
      std::memcpy(&raw, &sample, 4);
      put32(out, raw);
    }
  }
  return out;
}

std::optional<WavAudio> WavFile::read(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return std::nullopt;
  }
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  return parse(bytes, error);
}

bool WavFile::write(const std::string& path, const WavAudio& audio, Encoding encoding,
                    std::string& error) {
  const std::vector<std::uint8_t> bytes = encode(audio, encoding);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}
