/*
 * Converts between whole WAV sound and interleaved float samples in memory. Reading opens a
 * WavReader on a path or on a byte buffer, then pulls its planar blocks and interleaves them;
 * writing splits the samples into one vector per channel and hands them, with a format built from
 * the sound's rate and channels, to WavWriter, either as one byte vector (header plus samples) or
 * as a file written and then committed.
 */
#include "tools/tarvofx-host/WavFile.h"

#include "tools/tarvofx-host/WavReader.h"
#include "tools/tarvofx-host/WavWriter.h"

namespace {

// Reads 4096 frames at a time into one planar buffer per channel and appends them interleaved,
// until the reader gives 0 frames. For example, 10000 stereo frames come as 4096, 4096 and 1808
// frames, then 0. A failing read returns nothing, with `error` set by the reader.
std::optional<WavAudio> readAll(WavReader& reader, std::string& error) {
  WavAudio audio;
  audio.sampleRate = static_cast<int>(reader.format().sampleRate);
  audio.channels = static_cast<int>(reader.format().channels);
  const std::size_t channels = reader.format().channels;
  constexpr std::size_t kBlock = 4096;
  std::vector<float> planar(kBlock * channels);
  std::vector<float*> pointers(channels);
  for (std::size_t c = 0; c < channels; ++c) pointers[c] = planar.data() + c * kBlock;
  for (;;) {
    std::size_t got = 0;
    if (!reader.read(pointers.data(), kBlock, got, error)) return std::nullopt;
    if (got == 0) break;
    for (std::size_t i = 0; i < got; ++i)
      for (std::size_t c = 0; c < channels; ++c) audio.samples.push_back(pointers[c][i]);
  }
  return audio;
}

// The channels of interleaved sound, one vector each.
std::vector<std::vector<float>> planarOf(const WavAudio& audio) {
  const auto channels = static_cast<std::size_t>(audio.channels);
  // Each channel gets frames() samples; frames() rounds down, so a trailing partial frame in
  // `samples` is dropped.
  std::vector<std::vector<float>> planar(channels, std::vector<float>(audio.frames()));
  for (std::size_t i = 0; i < audio.frames(); ++i)
    for (std::size_t c = 0; c < channels; ++c) planar[c][i] = audio.samples[i * channels + c];
  return planar;
}

WavFormat formatOf(const WavAudio& audio, WavFile::Encoding encoding) {
  WavFormat format;
  format.encoding = encoding;
  format.channels = static_cast<std::uint32_t>(audio.channels);
  format.sampleRate = static_cast<std::uint32_t>(audio.sampleRate);
  return format;
}

}  // namespace

std::optional<WavAudio> WavFile::parse(const std::vector<std::uint8_t>& bytes, std::string& error) {
  WavReader reader;
  if (!reader.openMemory(bytes.data(), bytes.size(), error)) return std::nullopt;
  return readAll(reader, error);
}

std::vector<std::uint8_t> WavFile::encode(const WavAudio& audio, Encoding encoding) {
  const WavFormat format = formatOf(audio, encoding);
  const std::size_t frames = audio.frames();
  std::vector<std::uint8_t> out = WavWriter::header(format, frames * format.bytesPerFrame(), false, false);
  const auto planar = planarOf(audio);
  std::vector<const float*> pointers;
  for (const auto& channel : planar) pointers.push_back(channel.data());
  const std::size_t start = out.size();
  // The data is padded to an even length: 3 mono pcm24 frames make 9 bytes plus 1. resize()
  // zero-fills, so the pad byte is 0.
  out.resize(start + frames * format.bytesPerFrame() + ((frames * format.bytesPerFrame()) & 1));
  WavWriter::encode(format, pointers.data(), frames, out.data() + start);
  return out;
}

std::optional<WavAudio> WavFile::read(const std::string& path, std::string& error) {
  WavReader reader;
  if (!reader.open(path, error)) return std::nullopt;
  return readAll(reader, error);
}

bool WavFile::write(const std::string& path, const WavAudio& audio, Encoding encoding,
                    std::string& error) {
  WavWriter writer;
  if (!writer.open(path, formatOf(audio, encoding), error)) return false;
  const auto planar = planarOf(audio);
  std::vector<const float*> pointers;
  for (const auto& channel : planar) pointers.push_back(channel.data());
  // && makes commit() run only after every frame was written.
  return writer.write(pointers.data(), audio.frames(), error) && writer.commit(error);
}
