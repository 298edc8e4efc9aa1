/*
 * Tests OfflineHost driving an audio unit created from the built plug-in bundle. Before each test,
 * the fixture opens the library and makes one unit, and temporary data and documents folders live
 * as long as the test. One test sends automation with bad addresses and values and checks that
 * every rendered sample is finite. The other checks that calling process() in pieces gives exactly
 * what one whole render gives.
 */
#include "tools/tarvofx-host/OfflineHost.h"

#include <gtest/gtest.h>

#include <cmath>

#include "PluginPath.h"
#include "platform/audiounit/AudioUnitBase.h"
#include "support/TempDataFolder.h"
#include "support/TempDocumentsFolder.h"
#include "tools/tarvofx-host/PluginLibrary.h"

namespace {

class OfflineHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    library = PluginLibrary::open(kPluginPath, error);
    ASSERT_TRUE(library) << error;
    unit = library->createAudioUnit(nullptr, error);
    ASSERT_TRUE(unit) << error;
  }

  // Builds interleaved audio: each frame holds the same 0.5·sin(0.03·i) in every channel, so
  // samples stay within ±0.5.
  static WavAudio sine(int channels, size_t frames) {
    WavAudio audio;
    audio.channels = channels;
    for (size_t i = 0; i < frames; ++i)
      for (int c = 0; c < channels; ++c) audio.samples.push_back(0.5f * std::sin(0.03f * static_cast<float>(i)));
    return audio;
  }

  testsupport::TempDataFolder data;
  testsupport::TempDocumentsFolder documents;
  std::shared_ptr<PluginLibrary> library;
  std::shared_ptr<AudioUnitBase> unit;
};

}  // namespace

TEST_F(OfflineHostTest, AutomationOutOfRangeOrNotANumberIsTakenWithoutHarm) {
  OfflineHost host(unit);
  for (const auto& [address, value] : std::vector<std::pair<std::uint64_t, float>>{
           {4, 1e30f}, {999, 1}, {18, -5}, {19, INFINITY}, {1ull << 32, 1}, {3, NAN}})
    host.addParameterChange({0, address, value});
  WavAudio out;
  std::string error;
  ASSERT_TRUE(host.render(sine(2, 4800), 4800, out, error)) << error;
  // 9600 is twice the 4800 input frames.
  ASSERT_EQ(out.frames(), 9600u);
  for (float s : out.samples) ASSERT_TRUE(std::isfinite(s));
}

TEST_F(OfflineHostTest, TheResultDoesNotDependOnHowTheFileIsCut) {
  // The same sound through process() in pieces of whole blocks and in one
  // piece: every piece takes its input and writes its output in place.
  const WavAudio input = sine(2, 5000);
  WavAudio whole;
  std::string error;
  {
    OfflineHost host(unit);
    ASSERT_TRUE(host.render(input, 0, whole, error)) << error;
  }
  std::string library2Error;
  // A second unit is needed so the piecewise run starts fresh rather than from the state left by
  // the whole render.
  auto second = library->createAudioUnit(nullptr, library2Error);
  ASSERT_TRUE(second) << library2Error;
  OfflineHost host(second);
  ASSERT_TRUE(host.start(48000, 2, error)) << error;
  std::vector<float> l(5000), r(5000), outL(5000), outR(5000);
  for (size_t i = 0; i < 5000; ++i) {
    l[i] = input.samples[2 * i];
    r[i] = input.samples[2 * i + 1];
  }
  size_t at = 0;
  // The pieces add up to 512+1536+2560+392 = 5000, the whole input, and at advances so each piece
  // reads and writes at the same offset.
  for (size_t piece : {512, 1536, 2560, 392}) {
    const float* in[] = {l.data() + at, r.data() + at};
    float* out[] = {outL.data() + at, outR.data() + at};
    ASSERT_TRUE(host.process(in, out, piece, error)) << error;
    at += piece;
  }
  for (size_t i = 0; i < 5000; ++i) {
    // Exact equality with no tolerance: the two runs must match bit for bit.
    ASSERT_EQ(outL[i], whole.samples[2 * i]) << i;
    ASSERT_EQ(outR[i], whole.samples[2 * i + 1]) << i;
  }
}
