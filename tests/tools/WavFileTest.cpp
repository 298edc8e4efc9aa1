#include "tools/tarvofx-host/WavFile.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

WavAudio ramp(int channels, size_t frames) {
  WavAudio audio;
  audio.sampleRate = 44100;
  audio.channels = channels;
  for (size_t i = 0; i < frames * static_cast<size_t>(channels); ++i)
    audio.samples.push_back(std::sin(0.01f * static_cast<float>(i)) * 0.9f);
  return audio;
}

}  // namespace

TEST(WavFile, FloatRoundTripIsExactAnd16BitWithinTwoSteps) {
  const WavAudio audio = ramp(2, 300);
  std::string error;
  const auto exact = WavFile::parse(WavFile::encode(audio, WavFile::Encoding::float32), error);
  ASSERT_TRUE(exact) << error;
  EXPECT_EQ(exact->sampleRate, 44100);
  EXPECT_EQ(exact->channels, 2);
  EXPECT_EQ(exact->samples, audio.samples);

  const auto pcm = WavFile::parse(WavFile::encode(audio, WavFile::Encoding::pcm16), error);
  ASSERT_TRUE(pcm) << error;
  ASSERT_EQ(pcm->samples.size(), audio.samples.size());
  for (size_t i = 0; i < audio.samples.size(); ++i)
    ASSERT_NEAR(pcm->samples[i], audio.samples[i], 2.0f / 32768.0f);  // rounding and scale
}

TEST(WavFile, SixteenBitValuesAreScaledByFullScale) {
  WavAudio audio;
  audio.channels = 1;
  audio.samples = {1.0f, -1.0f, 0.5f, 2.0f, NAN};
  std::string error;
  const auto pcm = WavFile::parse(WavFile::encode(audio, WavFile::Encoding::pcm16), error);
  ASSERT_TRUE(pcm);
  EXPECT_EQ(pcm->samples, (std::vector<float>{32767 / 32768.0f, -32767 / 32768.0f,
                                              16384 / 32768.0f, 32767 / 32768.0f, 0.0f}));
}

TEST(WavFile, DamagedFilesNeverReadPastTheirBytes) {
  const std::vector<std::uint8_t> whole = WavFile::encode(ramp(2, 50), WavFile::Encoding::pcm16);
  for (size_t n = 0; n < whole.size(); ++n) {
    const std::vector<std::uint8_t> part(whole.begin(), whole.begin() + static_cast<long>(n));
    std::string error;
    const auto audio = WavFile::parse(part, error);
    // With the data chunk's header present, the whole frames there are kept.
    if (n >= 44) {
      ASSERT_TRUE(audio) << n;
      EXPECT_EQ(audio->frames(), (n - 44) / 4);
    } else {
      EXPECT_FALSE(audio) << n;
    }
  }
}

TEST(WavFile, RefusesFormatsItDoesNotRead) {
  auto withFormat = [](std::uint16_t format, std::uint16_t channels, std::uint16_t bits) {
    std::vector<std::uint8_t> bytes = WavFile::encode(ramp(1, 4), WavFile::Encoding::pcm16);
    bytes[20] = static_cast<std::uint8_t>(format);
    bytes[22] = static_cast<std::uint8_t>(channels);
    bytes[34] = static_cast<std::uint8_t>(bits);
    return bytes;
  };
  std::string error;
  EXPECT_FALSE(WavFile::parse(withFormat(1, 1, 24), error));
  EXPECT_FALSE(WavFile::parse(withFormat(3, 1, 64), error));
  EXPECT_FALSE(WavFile::parse(withFormat(2, 1, 16), error));
  EXPECT_FALSE(WavFile::parse(withFormat(1, 0, 16), error));
  EXPECT_FALSE(WavFile::parse(withFormat(1, 9, 16), error));
  std::vector<std::uint8_t> lyingFormat = withFormat(1, 1, 16);
  lyingFormat[16] = 0xFF;  // the format chunk claims more bytes than the file has
  lyingFormat[17] = 0xFF;
  EXPECT_FALSE(WavFile::parse(lyingFormat, error));
  EXPECT_FALSE(WavFile::parse({'R', 'I', 'F', 'F'}, error));
}
