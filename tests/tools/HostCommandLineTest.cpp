#include "tools/tarvofx-host/HostCommandLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/TFXPreset.h"
#include "platform/audiounit/StateArchive.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TempDataFolder.h"
#include "support/TempDocumentsFolder.h"
#include "support/TempFolder.h"
#include "tools/tarvofx-host/WavFile.h"

namespace {

const std::string kPlugin = std::string(TARVO_BINARY_DIR) + "/Tarvo FX AUv3.lv2";
constexpr int kRate = 48000;

// The real plug-in library driven through the host program's command line,
// with an empty data folder (the default preset) and documents folder.
class HostCommandLineTest : public ::testing::Test {
 protected:
  int run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--plugin", kPlugin});
    out.str("");
    err.str("");
    return runHost(args, out, err);
  }

  std::string file(const std::string& name) const { return folder.path() + "/" + name; }

  // Two sines (440 Hz left, 660 Hz right) for `seconds`, then silence up to `total`.
  std::string writeInput(double seconds, double total) {
    WavAudio audio;
    audio.sampleRate = kRate;
    audio.channels = 2;
    const auto sounding = static_cast<size_t>(seconds * kRate);
    const auto frames = static_cast<size_t>(total * kRate);
    for (size_t i = 0; i < frames; ++i) {
      const double t = static_cast<double>(i) / kRate;
      const bool on = i < sounding;
      audio.samples.push_back(on ? static_cast<float>(0.5 * std::sin(2 * M_PI * 440 * t)) : 0.0f);
      audio.samples.push_back(on ? static_cast<float>(0.3 * std::sin(2 * M_PI * 660 * t)) : 0.0f);
    }
    std::string error;
    EXPECT_TRUE(WavFile::write(file("in.wav"), audio, WavFile::Encoding::float32, error));
    input = audio;
    return file("in.wav");
  }

  WavAudio readOutput(const std::string& name) {
    std::string error;
    auto audio = WavFile::read(file(name), error);
    EXPECT_TRUE(audio) << error;
    return audio ? *audio : WavAudio{};
  }

  static double rms(const WavAudio& audio, double from, double to) {
    const auto a = static_cast<size_t>(from * kRate), b = static_cast<size_t>(to * kRate);
    double sum = 0;
    for (size_t i = 2 * a; i < 2 * b; ++i) sum += static_cast<double>(audio.samples[i]) * audio.samples[i];
    return std::sqrt(sum / static_cast<double>(2 * (b - a)));
  }

  std::vector<std::uint8_t> stateData(const std::string& name) {
    std::ifstream in(file(name), std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    const auto state = StateArchive::decode(bytes);
    EXPECT_TRUE(state && state->count("data"));
    return state && state->count("data") ? state->at("data") : std::vector<std::uint8_t>{};
  }

  testsupport::TempDataFolder data;
  testsupport::TempDocumentsFolder documents;
  testsupport::TempFolder folder;
  std::ostringstream out, err;
  WavAudio input;
};

}  // namespace

TEST_F(HostCommandLineTest, AtRestTheOutputIsTheInputTimesTheVolumeGain) {
  writeInput(0.5, 0.5);
  ASSERT_EQ(run({"--in", file("in.wav"), "--out", file("out.wav"), "--float", "--param",
                 "volume=0.7@0", "--block", "256"}),
            0)
      << err.str();
  const WavAudio output = readOutput("out.wav");
  ASSERT_EQ(output.frames(), input.frames());
  // Volume v sets the level to 42 v - 36 dB; the gain glides there within
  // a few thousand frames.
  const double gain = std::pow(10.0, (42.0 * 0.7 - 36.0) / 20.0);
  for (size_t i = 2 * 4800; i < output.samples.size(); ++i)
    ASSERT_NEAR(output.samples[i], input.samples[i] * gain, 1e-4) << "sample " << i;
}

TEST_F(HostCommandLineTest, ReverbLeavesATailAfterTheInputStops) {
  writeInput(0.25, 0.25);
  ASSERT_EQ(run({"--in", file("in.wav"), "--out", file("dry.wav"), "--tail", "1"}), 0) << err.str();
  ASSERT_EQ(run({"--in", file("in.wav"), "--out", file("wet.wav"), "--tail", "1", "--param",
                 "REVERB=1@0"}),
            0)
      << err.str();
  const WavAudio dry = readOutput("dry.wav"), wet = readOutput("wet.wav");
  ASSERT_EQ(wet.frames(), static_cast<size_t>(1.25 * kRate));
  EXPECT_LT(rms(dry, 0.4, 0.8), 1e-4);
  EXPECT_GT(rms(wet, 0.4, 0.8), 0.01);
}

TEST_F(HostCommandLineTest, StateSavedByOneRunRestoresTheNext) {
  writeInput(0.05, 0.05);
  ASSERT_EQ(run({"--in", file("in.wav"), "--out", file("o.wav"), "--param", "COMB=0.45@10",
                 "--param", "18=2", "--midi", "90,3c,64@5", "--save-state", file("a.state")}),
            0)
      << err.str();
  ASSERT_EQ(run({"--save-state", file("fresh.state")}), 0);
  ASSERT_EQ(run({"--load-state", file("a.state"), "--save-state", file("b.state")}), 0);

  const std::vector<std::uint8_t> a = stateData("a.state");
  EXPECT_NE(a, stateData("fresh.state"));
  EXPECT_EQ(a, stateData("b.state"));
  // The document holds the edited scene: scene 2 with COMB at 0.45 was not
  // edited (the amount went into scene 0, before the scene change).
  TFXPreset restored;
  std::vector<std::uint8_t> copy = a;
  ASSERT_TRUE(restored.deserialize(copy));
  EXPECT_EQ(restored.currScene, 2);
  EXPECT_FLOAT_EQ(restored.scenes[0].values[2], 0.45f);
}

TEST_F(HostCommandLineTest, ListsFactoryAndUserPresets) {
  TFXPreset warm("Warm");
  std::vector<std::uint8_t> bytes;
  warm.serialize(bytes);
  data.add("factory-presets/Warm.tarvofxpreset", bytes);
  ASSERT_EQ(run({"--save-user-preset", "Mine"}), 0) << err.str();
  ASSERT_EQ(run({"--list-presets", "--list-parameters"}), 0);
  const std::string text = out.str();
  EXPECT_NE(text.find("factory 0 Warm\n"), std::string::npos) << text;
  EXPECT_NE(text.find("user -1 Mine\n"), std::string::npos) << text;
  EXPECT_NE(text.find("current 0 Warm\n"), std::string::npos) << text;
  EXPECT_NE(text.find("18 scene = 0 (0 to 7)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("19 volume = 0.86 (0 to 1)\n"), std::string::npos) << text;
}

TEST_F(HostCommandLineTest, BadInputIsReportedNotFollowed) {
  writeInput(0.01, 0.01);
  std::ofstream(file("junk.state")) << "TFXS\x05junk";
  std::ofstream(file("junk.wav")) << "RIFF\x10\0\0\0WAVEdata";
  EXPECT_EQ(run({"--load-state", file("junk.state")}), 1);
  EXPECT_EQ(run({"--in", file("junk.wav"), "--out", file("o.wav")}), 1);
  EXPECT_EQ(run({"--in", file("in.wav")}), 2);
  EXPECT_EQ(run({"--bogus"}), 2);
  EXPECT_EQ(run({"--tempo", "nan"}), 2);
  EXPECT_EQ(run({"--in", file("in.wav"), "--out", file("o.wav"), "--param", "NOPE=1"}), 2);
  EXPECT_EQ(run({"--in", file("in.wav"), "--out", file("o.wav"), "--midi", "90,3c,64,1"}), 2);
  EXPECT_EQ(run({"--save-user-preset", "../escape"}), 1);
  std::ostringstream o, e;
  EXPECT_EQ(runHost({"--plugin", folder.path()}, o, e), 1);
  // Out-of-range and non-finite automation is taken without harm.
  ASSERT_EQ(run({"--in", file("in.wav"), "--out", file("o.wav"), "--param", "4=1e30", "--param",
                 "999=1", "--param", "18=-5", "--param", "19=inf"}),
            0)
      << err.str();
  for (float s : readOutput("o.wav").samples) ASSERT_TRUE(std::isfinite(s));
}

TEST_F(HostCommandLineTest, ThePluginReadsTheDataFolderBesideItsOwnLibrary) {
  // A copy of the plug-in folder elsewhere, with a preset of its own.
  namespace fs = std::filesystem;
  const std::string copy = file("Copied Plug-in");
  fs::copy(kPlugin, copy, fs::copy_options::recursive);
  TFXPreset beside("Beside");
  std::vector<std::uint8_t> bytes;
  beside.serialize(bytes);
  fs::create_directories(copy + "/data/factory-presets");
  std::ofstream(copy + "/data/factory-presets/Beside.tarvofxpreset", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

  testsupport::ScopedEnvironmentVariable noOverride("TARVOFX_DATA_DIR", std::nullopt);
  std::ostringstream o, e;
  ASSERT_EQ(runHost({"--plugin", copy, "--list-presets"}, o, e), 0) << e.str();
  EXPECT_NE(o.str().find("factory 0 Beside\n"), std::string::npos) << o.str();
}
