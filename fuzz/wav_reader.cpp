// The offline host's WAV reader: any bytes are refused with a reason, or
// read to the end in blocks, every sample a finite number (integer samples
// within -1..1), and writing what was read in the same sample format and
// reading it again gives the same samples.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/tarvofx-host/WavFile.h"
#include "tools/tarvofx-host/WavReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WavReader reader;
  std::string error;
  if (!reader.openMemory(data, size, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  const WavFormat format = reader.format();
  if (format.channels < 1 || format.channels > WavFormat::kMaxChannels ||
      reader.frames() > size / format.bytesPerFrame())
    std::abort();

  // Reads of an odd size, so blocks end anywhere.
  constexpr std::size_t kBlock = 37;
  std::vector<std::vector<float>> planar(format.channels, std::vector<float>(kBlock));
  std::vector<float*> channels;
  for (auto& c : planar) channels.push_back(c.data());
  WavAudio audio;
  audio.sampleRate = static_cast<int>(format.sampleRate);
  audio.channels = static_cast<int>(format.channels);
  const bool integer = format.encoding != WavFormat::Encoding::float32;
  for (;;) {
    std::size_t got = 0;
    if (!reader.read(channels.data(), kBlock, got, error)) std::abort();  // memory never fails
    if (got == 0) break;
    for (std::size_t i = 0; i < got; ++i)
      for (std::uint32_t c = 0; c < format.channels; ++c) {
        const float s = planar[c][i];
        if (!std::isfinite(s) || (integer && (s < -1.0f || s >= 1.0f))) std::abort();
        audio.samples.push_back(s);
      }
  }
  if (audio.frames() != reader.frames() || reader.framesLeft() != 0) std::abort();

  const auto again = WavFile::parse(WavFile::encode(audio, format.encoding), error);
  if (!again || again->samples != audio.samples || again->channels != audio.channels ||
      again->sampleRate != audio.sampleRate)
    std::abort();
  return 0;
}
