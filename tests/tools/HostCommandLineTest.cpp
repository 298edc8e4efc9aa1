/*
 * Tests that drive the host program's command line in this process through `runHost`, with the
 * real plug-in library at `kPluginPath` and three temporary folders: data (factory presets),
 * documents (user presets) and a working folder for sound and state files. Tests build inputs with
 * `writeInput`, call `run`, then read back WAV output, decoded state archives or the text on `out`
 * and `err`. `run` clears both streams first, so each check sees only the last call's text. Where
 * a test calls `runHost` itself, it passes its own streams or clears `err` by hand.
 */
#include "tools/tarvofx-host/HostCommandLine.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "FileBytes.h"
#include "PluginPath.h"
#include "engine/TFXPreset.h"
#include "platform/audiounit/StateArchive.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TempDataFolder.h"
#include "support/TempDocumentsFolder.h"
#include "support/TempFolder.h"
#include "tools/tarvofx-host/WavFile.h"

namespace fs = std::filesystem;

namespace {

// The sample rate of every input written here, and the basis of each frame count in the tests:
// 0.25 s is 12000 frames, 0.01 s is 480.
constexpr int kRate = 48000;

using filebytes::bytesOf;
using filebytes::presetBytes;
using filebytes::writeBytes;

// The real plug-in library driven through the host program's command line,
// with an empty data folder (the default preset) and documents folder.
class HostCommandLineTest : public ::testing::Test {
 protected:
  // Each call gets `--plugin kPluginPath` put in front of its arguments and returns the exit code.
  // With the default terminal a successful render writes nothing to `err`, as
  // ShowsProgressWhenAsked checks.
  int run(std::vector<std::string> args, const HostTerminal& terminal = {}) {
    args.insert(args.begin(), {"--plugin", kPluginPath});
    out.str("");
    err.str("");
    return runHost(args, out, err, terminal);
  }

  // Only joins the path; whether the file exists is up to the test.
  std::string file(const std::string& name) const { return folder.path() + "/" + name; }

  // Two sines (440 Hz left, 660 Hz right) for `seconds`, then silence up to `total`.
  std::string writeInput(double seconds, double total, int channels = 2,
                         WavFile::Encoding encoding = WavFile::Encoding::float32,
                         const std::string& name = "in.wav") {
    // Samples are interleaved frame by frame. Channel c plays at 440 + 220 c Hz, at level 0.5 on
    // channel 0 and 0.3 on every other channel, so a 9-channel input also gets a tone on each
    // channel.
    WavAudio audio;
    audio.sampleRate = kRate;
    audio.channels = channels;
    // Both counts are truncated: seconds 0.25 and total 1 give 12000 sounding frames of 48000,
    // followed by silence.
    const auto sounding = static_cast<size_t>(seconds * kRate);
    const auto frames = static_cast<size_t>(total * kRate);
    for (size_t i = 0; i < frames; ++i) {
      const double t = static_cast<double>(i) / kRate;
      const bool on = i < sounding;
      for (int c = 0; c < channels; ++c)
        audio.samples.push_back(on ? static_cast<float>((c ? 0.3 : 0.5) * std::sin(2 * M_PI * (440 + 220 * c) * t))
                                   : 0.0f);
    }
    std::string error;
    // EXPECT rather than ASSERT, since gtest's ASSERT needs a function returning void; the path is
    // returned even when writing failed.
    EXPECT_TRUE(WavFile::write(file(name), audio, encoding, error)) << error;
    // Kept so output can be compared sample by sample with what went in. Each call replaces it, so
    // the last input written wins (the 9-channel nine.wav in MistakesAreOneLineAndWriteNothing).
    input = audio;
    return file(name);
  }

  // On a read failure the failure is recorded and an empty WavAudio comes back, so the caller's
  // frame-count check fails instead of dereferencing an empty optional.
  WavAudio readOutput(const std::string& name) {
    std::string error;
    auto audio = WavFile::read(file(name), error);
    EXPECT_TRUE(audio) << error;
    return audio ? *audio : WavAudio{};
  }

  // Assumes stereo, two samples per frame. For 0.4 to 0.8 s, a = 19200 and b = 38400, so it
  // averages samples 38400 to 76799. The caller must pass to > from and stay within the audio:
  // equal bounds divide zero by zero.
  static double rms(const WavAudio& audio, double from, double to) {
    const auto a = static_cast<size_t>(from * kRate), b = static_cast<size_t>(to * kRate);
    double sum = 0;
    for (size_t i = 2 * a; i < 2 * b; ++i) sum += static_cast<double>(audio.samples[i]) * audio.samples[i];
    return std::sqrt(sum / static_cast<double>(2 * (b - a)));
  }

  // A saved state is an archive of named byte entries. Its "data" entry holds the plug-in's own
  // document, which StateSavedByOneRunRestoresTheNext reads as a TFXPreset. A missing file or
  // entry gives an empty vector plus a recorded failure.
  std::vector<std::uint8_t> stateData(const std::string& name) {
    const auto state = StateArchive::decode(bytesOf(file(name)));
    EXPECT_TRUE(state && state->count("data"));
    return state && state->count("data") ? state->at("data") : std::vector<std::uint8_t>{};
  }

  // Sorted, so comparisons do not depend on directory order. Hidden names are listed too, so a
  // temporary left behind by the host would show up.
  std::vector<std::string> filesHere() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Starts empty, so the plug-in runs the default preset until a test adds factory presets.
  testsupport::TempDataFolder data;
  // Where `--save-user-preset` writes; MistakesAreOneLineAndWriteNothing puts a damaged preset
  // under its "User Presets" folder.
  testsupport::TempDocumentsFolder documents;
  testsupport::TempFolder folder;
  std::ostringstream out, err;
  // Filled by `writeInput`; the reference for per-sample checks.
  WavAudio input;
};

}  // namespace

// Volume 0.7 gives 29.4 - 36 = -6.6 dB, a gain of 10^-0.33, about 0.468. It is set at frame 0 and
// written as float so the 1e-4 tolerance holds.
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
  // Starts 4800 frames (0.1 s) in, at interleaved index 9600, to skip the glide toward the new
  // gain.
  for (size_t i = 2 * 4800; i < output.samples.size(); ++i)
    ASSERT_NEAR(output.samples[i], input.samples[i] * gain, 1e-4) << "sample " << i;
}

// Input stops at 0.25 s and `--tail 1` lengthens the output to 1.25 s, so the 0.4 to 0.8 s window
// holds only the tail. The dry run must be near silence there, and the wet run must not be.
TEST_F(HostCommandLineTest, ReverbLeavesATailAfterTheInputStops) {
  writeInput(0.25, 0.25);
  ASSERT_EQ(run({"--in", file("in.wav"), "--out", file("dry.wav"), "--tail", "1"}), 0) << err.str();
  ASSERT_EQ(run({"--in", file("in.wav"), "--out", file("wet.wav"), "--tail", "1", "--param",
                 "REVERB=1@0"}),
            0)
      << err.str();
  const WavAudio dry = readOutput("dry.wav"), wet = readOutput("wet.wav");
  // 1.25 × 48000 = 60000 frames: input plus tail.
  ASSERT_EQ(wet.frames(), static_cast<size_t>(1.25 * kRate));
  EXPECT_LT(rms(dry, 0.4, 0.8), 1e-4);
  EXPECT_GT(rms(wet, 0.4, 0.8), 0.01);
}

// Tags are the standard WAV format codes: 1 integer PCM, 3 IEEE float, 0xFFFE extensible (used
// here for 24-bit). Without `--format` the input's encoding is kept; with it the option wins.
TEST_F(HostCommandLineTest, MonoAndStereoKeepTheirChannelsAndSampleFormat) {
  struct Case {
    int channels;
    WavFile::Encoding in;
    std::vector<std::string> option;
    unsigned bits;
    unsigned tag;
  };
  for (const Case& c : {Case{1, WavFile::Encoding::pcm24, {}, 24, 0xFFFE},
                        Case{2, WavFile::Encoding::pcm16, {}, 16, 1},
                        Case{1, WavFile::Encoding::pcm16, {"--format", "pcm24"}, 24, 0xFFFE},
                        Case{2, WavFile::Encoding::pcm24, {"--format", "float"}, 32, 3}}) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.bits << " bits");
    writeInput(0.2, 0.2, c.channels, c.in);
    // `volume=0.7` has no `@frame`, and the same gain check as the float test still holds from 0.1
    // s on.
    std::vector<std::string> args = {"--in", file("in.wav"), "--out", file("out.wav"), "--param", "volume=0.7"};
    args.insert(args.end(), c.option.begin(), c.option.end());
    ASSERT_EQ(run(args), 0) << err.str();
    const auto bytes = bytesOf(file("out.wav"));
    ASSERT_GT(bytes.size(), 60u);
    const std::vector<std::uint8_t> fmt = {'f', 'm', 't', ' '};
    // Position of the "fmt " chunk id. The format tag follows at +8 (two little-endian bytes), the
    // channel count at +10 (low byte only) and bits per sample at +22, after the 4-byte rate,
    // 4-byte byte rate and 2-byte block align.
    const auto at = static_cast<size_t>(std::search(bytes.begin(), bytes.end(), fmt.begin(), fmt.end()) - bytes.begin());
    EXPECT_EQ(bytes[at + 8] | (bytes[at + 9] << 8), c.tag);
    EXPECT_EQ(bytes[at + 10], c.channels);
    EXPECT_EQ(bytes[at + 22], c.bits);
    const WavAudio output = readOutput("out.wav");
    ASSERT_EQ(output.channels, c.channels);
    ASSERT_EQ(output.frames(), input.frames());
    // Each channel comes out as its own sine at the volume's gain.
    const double gain = std::pow(10.0, (42.0 * 0.7 - 36.0) / 20.0);
    // Skips 4800 frames whatever the channel count; the tolerance is twice the float-only test's.
    for (size_t i = static_cast<size_t>(c.channels) * 4800; i < output.samples.size(); ++i)
      ASSERT_NEAR(output.samples[i], input.samples[i] * gain, 2e-4) << "sample " << i;
  }
}

// 0.1 s of 16-bit input plus a 0.5 s tail comes back as 28800 frames in the same file. The listing
// proves no temporary or second file stays behind.
TEST_F(HostCommandLineTest, TheOutputMayReplaceTheInput) {
  writeInput(0.1, 0.1, 2, WavFile::Encoding::pcm16);
  ASSERT_EQ(run({"--in", file("in.wav"), "--out", file("in.wav"), "--tail", "0.5"}), 0) << err.str();
  EXPECT_EQ(readOutput("in.wav").frames(), static_cast<size_t>(0.6 * kRate));
  EXPECT_EQ(filesHere(), std::vector<std::string>{"in.wav"});
}

TEST_F(HostCommandLineTest, StateSavedByOneRunRestoresTheNext) {
  // Parameter 18 is scene (see the listing test), so `18=2` selects scene 2. COMB is set at frame
  // 10 and a MIDI event at frame 5.
  writeInput(0.05, 0.05);
  // No preroll: the scene change at frame 0 is then adopted with the next block.
  ASSERT_EQ(run({"--in", file("in.wav"), "--out", file("o.wav"), "--preroll", "0", "--param",
                 "COMB=0.45@10", "--param", "18=2", "--midi", "90,3c,64@5", "--save-state",
                 file("a.state")}),
            0)
      << err.str();
  // A run with no sound only saves the state, giving the untouched document for comparison.
  ASSERT_EQ(run({"--save-state", file("fresh.state")}), 0);
  // Loading a and saving again must reproduce a byte for byte.
  ASSERT_EQ(run({"--load-state", file("a.state"), "--save-state", file("b.state")}), 0);

  const std::vector<std::uint8_t> a = stateData("a.state");
  // Proves the first run's edits reached the saved document.
  EXPECT_NE(a, stateData("fresh.state"));
  EXPECT_EQ(a, stateData("b.state"));
  // The document holds the edited scene: the scene change at frame 0 comes
  // first, so COMB's 0.45 went into scene 2 and scene 0 kept its value.
  TFXPreset restored;
  std::vector<std::uint8_t> copy = a;
  ASSERT_TRUE(restored.deserialize(copy));
  EXPECT_EQ(restored.currScene, 2);
  // COMB is value index 2 of a scene.
  EXPECT_FLOAT_EQ(restored.scenes[2].values[2], 0.45f);
  TFXPreset fresh;
  std::vector<std::uint8_t> freshCopy = stateData("fresh.state");
  ASSERT_TRUE(fresh.deserialize(freshCopy));
  // Scene 0's COMB stays at the default document's value.
  EXPECT_EQ(restored.scenes[0].values[2], fresh.scenes[0].values[2]);
}

TEST_F(HostCommandLineTest, ListsFactoryAndUserPresets) {
  data.add("factory-presets/Warm.tarvofxpreset", presetBytes("Warm"));
  // A run with no sound that only saves the current sound as a user preset in the documents
  // folder.
  ASSERT_EQ(run({"--save-user-preset", "Mine"}), 0) << err.str();
  ASSERT_EQ(run({"--list-presets", "--list-parameters"}), 0);
  const std::string text = out.str();
  // Listing lines read "kind index name": factory presets count from 0, user presets show as -1,
  // and with no choice the current one is factory 0.
  EXPECT_NE(text.find("factory 0 Warm\n"), std::string::npos) << text;
  EXPECT_NE(text.find("user -1 Mine\n"), std::string::npos) << text;
  EXPECT_NE(text.find("current 0 Warm\n"), std::string::npos) << text;
  // Parameter lines read "index name = value (min to max)". Volume's 0.86 is the default preset's
  // value.
  EXPECT_NE(text.find("18 scene = 0 (0 to 7)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("19 volume = 0.86 (0 to 1)\n"), std::string::npos) << text;
}

TEST_F(HostCommandLineTest, PresetsAreChosenByNumberOrName) {
  data.add("factory-presets/Dub.tarvofxpreset", presetBytes("Dub"));
  data.add("factory-presets/Init.tarvofxpreset", presetBytes("Init"));
  ASSERT_EQ(run({"--save-user-preset", "Mine"}), 0) << err.str();
  // Each row: options added before `--list-presets`, and the "current" line it must print. A name
  // and its number pick the same preset, and Dub is index 0 as the first added.
  for (const auto& [args, current] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{}, "current 0 Dub\n"},
           {{"--preset", "Init"}, "current 1 Init\n"},
           {{"--preset", "1"}, "current 1 Init\n"},
           {{"--user-preset", "Mine"}, "current -1 Mine\n"}}) {
    std::vector<std::string> a = args;
    a.push_back("--list-presets");
    ASSERT_EQ(run(a), 0) << err.str();
    EXPECT_NE(out.str().find(current), std::string::npos) << out.str();
  }
}

TEST_F(HostCommandLineTest, HelpPrintsTheOptions) {
  std::ostringstream o, e;
  // Called without `run`, so no `--plugin` is given: help needs no plug-in, and nothing goes to
  // stderr.
  EXPECT_EQ(runHost({"--help"}, o, e), 0);
  for (const char* option : {"--plugin", "--in", "--out", "--format", "--preset", "--user-preset",
                             "--param", "--midi", "--load-state", "--save-state", "--tail", "--preroll",
                             "--help"})
    EXPECT_NE(o.str().find(option), std::string::npos) << option;
  EXPECT_EQ(e.str(), "");
}

// Each mistake: one line on stderr naming it, a non-zero exit, and no file
// written or changed (the earlier out.wav stays, no temporary is left).
TEST_F(HostCommandLineTest, MistakesAreOneLineAndWriteNothing) {
  data.add("factory-presets/Init.tarvofxpreset", presetBytes("Init"));
  writeInput(0.01, 0.01);
  // Nine channels in 16-bit, for the channel-count refusal; this also replaces `input`.
  writeInput(0.01, 0.01, 9, WavFile::Encoding::pcm16, "nine.wav");
  fs::create_directory(file("dir"));
  std::ofstream(file("junk.state")) << "TFXS\x05junk";
  // Built with an explicit length so the zero bytes of the chunk size stay in: a RIFF/WAVE header
  // with a data chunk id but no fmt chunk.
  std::ofstream(file("junk.wav")) << std::string("RIFF\x10\0\0\0WAVEdata", 16);
  // A well-formed archive without a "data" entry.
  writeBytes(file("nodata.state"), StateArchive::encode({{"type", {'a', 'u', 'f', 'x'}}}));
  writeBytes(file("baddata.state"), StateArchive::encode({{"data", {'{', 'b', 'a', 'd'}}}));
  fs::create_directory(documents.path() + "/User Presets");
  writeBytes(documents.path() + "/User Presets/Damaged.aupreset", {'T', 'F', 'X', 'S', 5, 'j', 'u', 'n', 'k'});
  // Another unit's state: its codes differ from this plug-in's.
  ASSERT_EQ(run({"--save-state", file("own.state")}), 0) << err.str();
  auto other = StateArchive::decode(bytesOf(file("own.state")));
  ASSERT_TRUE(other && other->count("manufacturer"));
  const std::string ownMaker(other->at("manufacturer").begin(), other->at("manufacturer").end());
  (*other)["manufacturer"] = {'O', 't', 'h', 'r'};
  writeBytes(file("other.state"), StateArchive::encode(*other));
  // Removed before the snapshot below, so it is not part of the expected listing.
  fs::remove(file("own.state"));
  const std::vector<std::uint8_t> earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
  // Both targets of every case already hold these bytes; each failing run must leave them as they
  // are.
  writeBytes(file("out.wav"), earlier);
  writeBytes(file("a.state"), earlier);
  const std::vector<std::string> files = filesHere();

  struct Case {
    std::vector<std::string> args;
    int code;
    std::string says;
  };
  // In this table, exit code 2 goes with arguments that are wrong in themselves, and 1 with files,
  // folders, data or the plug-in refusing. 4294967296 is 2^32, just past 32 bits, and must be
  // reported as written. 480 is the frame count of the 0.01 s input, so @480 is one past its last
  // frame. A newline in a path is printed escaped so the message stays one line.
  const std::vector<Case> cases = {
      {{"--preset", "99"}, 2, "no factory preset 99 (there are: 0 Init)"},
      {{"--preset", "Nope"}, 2, "no factory preset named \"Nope\""},
      {{"--user-preset", "Nope"}, 2, "no user preset named \"Nope\""},
      {{"--user-preset", "Damaged"}, 1, "user preset \"Damaged\" cannot be read (damaged)"},
      {{"--param", "4294967296=1"}, 2, "has no parameter 4294967296"},
      {{"--param", "20=1"}, 2, "has no parameter 20"},
      {{"--param", "NOPE=1"}, 2, "has no parameter NOPE"},
      {{"--param", "volume=2"}, 2, "the value of volume goes from 0 to 1"},
      {{"--param", "scene=-5"}, 2, "the value of scene goes from 0 to 7"},
      {{"--param", "4=nan"}, 2, "\"nan\" is NaN, not a number"},
      {{"--param", "4=1@480"}, 2, "frame past the end of the render (480 frames)"},
      {{"--param", "4"}, 2, "bad --param 4"},
      {{"--midi", "90,3c,64,1"}, 2, "bad --midi"},
      {{"--midi", "90@100000"}, 2, "frame past the end"},
      {{"--load-state", file("dir")}, 1, "is not a regular file"},
      {{"--load-state", file("missing.state")}, 1, "cannot open"},
      {{"--load-state", file("junk.state")}, 1, "is not a saved state"},
      {{"--load-state", file("nodata.state")}, 1, "holds no plug-in data"},
      {{"--load-state", file("baddata.state")}, 1, "the plug-in refused the saved data"},
      {{"--load-state", file("other.state")}, 1,
       file("other.state") + " is the saved state of another plug-in (its manufacturer is \"Othr\", "
       "this plug-in's \"" + ownMaker + "\")"},
      {{"--load-state", file("new\nline.state")}, 1, "cannot open " + file("new\\nline.state") + ":"},
      {{"--in", file("dir")}, 1, "is a folder"},
      {{"--in", "/dev/zero"}, 1, "is a device"},
      {{"--in", file("junk.wav")}, 1, "no format chunk"},
      {{"--in", file("nine.wav")}, 1, "the plug-in refuses 9 channels"},
      {{"--out", file("dir")}, 1, "is not a regular file"},
      {{"--out", "/proc/version"}, 1, "cannot write /proc/version: its folder takes no new files"},
      {{"--out", file("no/such/folder.wav")}, 1, "cannot write beside"},
      {{"--save-state", file("dir")}, 1, "is not a regular file"},
      {{"--save-user-preset", "../escape"}, 2, "bad or missing value for --save-user-preset"},
      {{"--format", "mp3"}, 2, "bad or missing value for --format"},
      {{"--tempo", "nan"}, 2, "--tempo: \"nan\" is NaN, not a number"},
      {{"--tail", "-1"}, 2, "--tail: -1 is out of range (0 to 600)"},
      {{"--preroll", "11"}, 2, "--preroll: 11 is out of range (0 to 10)"},
      {{"--block", "0"}, 2, "--block: 0 is out of range (1 to 4096)"},
      {{"--preset", "0", "--load-state", file("a.state")}, 2, "give one"},
      {{"--bogus"}, 2, "unknown option --bogus"},
  };
  for (const Case& c : cases) {
    // Every case also asks for out.wav and a.state, so a run that got past its mistake would
    // change them.
    std::vector<std::string> args = {"--in", file("in.wav"), "--out", file("out.wav"), "--save-state", file("a.state")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.args.front() + " " + (c.args.size() > 1 ? c.args[1] : ""));
    EXPECT_EQ(run(args), c.code);
    const std::string line = err.str();
    EXPECT_NE(line.find(c.says), std::string::npos) << line;
    // `rfind(..., 0) == 0` checks the message starts with the program's prefix.
    EXPECT_EQ(line.rfind("tarvofx-host: ", 0), 0u) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(bytesOf(file("out.wav")), earlier);
    EXPECT_EQ(bytesOf(file("a.state")), earlier);
    EXPECT_EQ(filesHere(), files);
  }
  // The command line alone.
  EXPECT_EQ(run({"--in", file("in.wav")}), 2);
  EXPECT_EQ(run({"--param", "4=1"}), 2);
  std::ostringstream o, e;
  // Without `--plugin` the exact message is checked.
  EXPECT_EQ(runHost({"--in", file("in.wav"), "--out", file("out.wav")}, o, e), 2);
  EXPECT_EQ(e.str(), "tarvofx-host: --plugin is required (see --help)\n");
}

TEST_F(HostCommandLineTest, ADamagedFactoryPresetIsAnErrorNotAnotherSound) {
  writeInput(0.01, 0.01);
  // A factory preset whose text is cut off; as the first one added it is index 0.
  data.add("factory-presets/Broken.tarvofxpreset", std::string("{\"name\": 12"));
  data.add("factory-presets/Good.tarvofxpreset", presetBytes("Good"));
  // No choice, number 0 and name "Broken" all reach the same preset, and each must fail with the
  // same message and no output file.
  for (const auto& chosen : std::vector<std::vector<std::string>>{{}, {"--preset", "0"}, {"--preset", "Broken"}}) {
    std::vector<std::string> args = {"--in", file("in.wav"), "--out", file("out.wav")};
    args.insert(args.end(), chosen.begin(), chosen.end());
    EXPECT_EQ(run(args), 1);
    EXPECT_EQ(err.str(), "tarvofx-host: factory preset 0 \"Broken\" cannot be read (damaged)\n");
    EXPECT_FALSE(fs::exists(file("out.wav")));
  }
  // The damage stops only a run that picks that preset.
  EXPECT_EQ(run({"--in", file("in.wav"), "--out", file("out.wav"), "--preset", "Good"}), 0) << err.str();
  // Listing needs no preset loaded.
  EXPECT_EQ(run({"--list-presets"}), 0) << err.str();
}

// Only the libraries are copied, so the copy has no data folder beside it.
TEST_F(HostCommandLineTest, APluginWithoutItsDataFolderIsRefused) {
  const std::string copy = file("Copied Plug-in");
  fs::create_directory(copy);
  for (const auto& entry : fs::directory_iterator(kPluginPath))
    if (entry.path().extension() == ".so") fs::copy(entry.path(), copy);
  {
    // With the override variable removed, the plug-in looks for "data" beside its own library, and
    // the message names that path.
    testsupport::ScopedEnvironmentVariable noOverride("TARVOFX_DATA_DIR", std::nullopt);
    std::ostringstream o, e;
    EXPECT_EQ(runHost({"--plugin", copy, "--list-presets"}, o, e), 1);
    EXPECT_EQ(e.str(), "tarvofx-host: the plug-in's data folder is missing: " + copy +
                           "/data (a damaged installation)\n");
  }
  // The variable, when set, takes the place of the folder beside the library, even if it points
  // nowhere.
  testsupport::ScopedEnvironmentVariable missing("TARVOFX_DATA_DIR", file("nowhere"));
  std::ostringstream o, e;
  EXPECT_EQ(runHost({"--plugin", copy, "--list-presets"}, o, e), 1);
  EXPECT_NE(e.str().find("data folder is missing: " + file("nowhere")), std::string::npos) << e.str();
  // A missing path and a folder with no library at its top both exit with 1.
  EXPECT_EQ(runHost({"--plugin", file("nothing here")}, o, e), 1);
  EXPECT_EQ(runHost({"--plugin", folder.path()}, o, e), 1);
}

TEST_F(HostCommandLineTest, ThePluginReadsTheDataFolderBesideItsOwnLibrary) {
  // A copy of the plug-in folder elsewhere, with a preset of its own.
  const std::string copy = file("Copied Plug-in");
  // A full copy of the bundle, given a preset of its own under its own data folder.
  fs::copy(kPluginPath, copy, fs::copy_options::recursive);
  fs::create_directories(copy + "/data/factory-presets");
  writeBytes(copy + "/data/factory-presets/Beside.tarvofxpreset", presetBytes("Beside"));

  // Unset, so the copy's data folder is used instead of the fixture's; Beside as factory 0 proves
  // it.
  testsupport::ScopedEnvironmentVariable noOverride("TARVOFX_DATA_DIR", std::nullopt);
  std::ostringstream o, e;
  ASSERT_EQ(runHost({"--plugin", copy, "--list-presets"}, o, e), 0) << e.str();
  EXPECT_NE(o.str().find("factory 0 Beside\n"), std::string::npos) << o.str();
}

TEST_F(HostCommandLineTest, ShowsProgressWhenAsked) {
  writeInput(2, 2);
  HostTerminal terminal;
  terminal.progress = true;
  // Zero delay shows progress at once, even for a 2-second render.
  terminal.progressAfterSeconds = 0;
  ASSERT_EQ(run({"--in", file("in.wav"), "--out", file("out.wav")}, terminal), 0) << err.str();
  const std::string text = err.str();
  EXPECT_NE(text.find("\rrendering 100%  0:02 of 0:02"), std::string::npos) << text;
  // Carriage return plus the terminal's erase-to-end-of-line sequence, leaving the line blank.
  EXPECT_EQ(text.substr(text.size() - 4), "\r\033[K");  // the line is cleared at the end
  // With the default terminal the same render prints nothing.
  ASSERT_EQ(run({"--in", file("in.wav"), "--out", file("out.wav")}), 0) << err.str();
  EXPECT_EQ(err.str(), "");
}

// A bundle with the plug-in's DSP and its editor in separate libraries: the
// host loads the one the manifest names as the plug-in's binary.
TEST_F(HostCommandLineTest, LoadsTheBinaryTheBundlesManifestNames) {
  const std::string copy = file("Split.lv2");
  fs::copy(kPluginPath, copy, fs::copy_options::recursive);
  std::string library;
  for (const auto& entry : fs::directory_iterator(copy))
    if (entry.path().extension() == ".so") library = entry.path().string();
  ASSERT_FALSE(library.empty());
  // The DSP library gets a name with a space, so the manifest must write it as "%20" and the host
  // must decode it.
  fs::rename(library, copy + "/the dsp.so");
  // Not a loadable library: loading the editor instead would fail.
  writeBytes(copy + "/editor.so", {'n', 'o', 't', ' ', 'E', 'L', 'F'});
  // Each call truncates and rewrites manifest.ttl.
  auto manifestNaming = [&](const std::string& binary) {
    std::ofstream(copy + "/manifest.ttl")
        << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
           "<urn:tarvofx:auv3>\n    a lv2:Plugin ;\n    ui:binary <editor.so> ;\n    lv2:binary <"
        << binary << "> .\n";
  };
  manifestNaming("the%20dsp.so");
  ASSERT_EQ(runHost({"--plugin", copy, "--list-parameters"}, out, err), 0) << err.str();
  // The volume parameter listed shows the renamed DSP library was loaded.
  EXPECT_NE(out.str().find("19 volume"), std::string::npos) << out.str();
  manifestNaming("gone.so");
  // `runHost` is called directly, so `err` is cleared here for the exact comparison.
  err.str("");
  EXPECT_EQ(runHost({"--plugin", copy, "--list-parameters"}, out, err), 1);
  EXPECT_EQ(err.str(), "tarvofx-host: " + copy + "/manifest.ttl names the plug-in binary " + copy +
                           "/gone.so, which is not there\n");
}

// A file that is not the plug-in is named for what it is, before anything
// of it runs; a library cut short is never handed to the loader (which
// would end the program mapping it).
TEST_F(HostCommandLineTest, AFileThatIsNotThePluginSaysWhatItIs) {
  std::string library;
  for (const auto& entry : fs::directory_iterator(kPluginPath))
    if (entry.path().extension() == ".so" && !entry.path().stem().string().ends_with("-ui"))
      library = entry.path().string();
  ASSERT_FALSE(library.empty());
  const std::vector<std::uint8_t> whole = bytesOf(library);
  const std::string cut = file("cut.so");
  // The first half of the real library: it must be reported as cut short, not mapped.
  writeBytes(cut, std::vector<std::uint8_t>(whole.begin(), whole.begin() + whole.size() / 2));
  writeBytes(file("text.so"), {'h', 'e', 'l', 'l', 'o', '\n'});
  struct Case {
    std::string plugin, says;
  };
  for (const Case& c : std::vector<Case>{
           {file("text.so"), file("text.so") + " is not a plug-in library (not a shared library)"},
           {cut, cut + " is cut short: " + std::to_string(whole.size() / 2) + " bytes of the "},
           {"/usr/lib/x86_64-linux-gnu/libm.so.6",
            "/usr/lib/x86_64-linux-gnu/libm.so.6 is not the plug-in (it has no tarvofx_create_audio_unit)"}}) {
    SCOPED_TRACE(c.plugin);
    // libm's path holds only on some systems; the case is skipped where it is missing.
    if (!fs::exists(c.plugin)) continue;  // another machine's library folder
    std::ostringstream o, e;
    EXPECT_EQ(runHost({"--plugin", c.plugin, "--list-presets"}, o, e), 1);
    const std::string line = e.str();
    // The message must start with the expected text; the cut case gives only the start, as the
    // whole size follows.
    EXPECT_EQ(line.rfind("tarvofx-host: " + c.says, 0), 0u) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
  }
}

TEST_F(HostCommandLineTest, ADataFolderWithoutFactoryPresetsIsADamagedInstallation) {
  writeInput(0.01, 0.01);
  // The fixture's data folder holds no factory presets, so even a named preset is a damaged
  // installation.
  EXPECT_EQ(run({"--preset", "Init", "--in", file("in.wav"), "--out", file("out.wav")}), 1);
  EXPECT_EQ(err.str(), "tarvofx-host: the plug-in has no factory presets: its data folder " +
                           data.path() + " holds none (a damaged installation)\n");
  EXPECT_EQ(filesHere(), std::vector<std::string>{"in.wav"});
}

// With no descriptor to spare, the plug-in's folder that cannot be read
// says why (the system's reason), not that it holds no library.
TEST_F(HostCommandLineTest, APluginFolderThatCannotBeOpenedSaysWhy) {
  const std::string bare = file("Bare.lv2");
  fs::create_directory(bare);
  // One byte named like a library; the run must fail on listing the folder before it looks at this
  // file.
  writeBytes(bare + "/plugin.so", {'x'});
  struct Case {
    std::string plugin, says;
  };
  for (const Case& c : std::vector<Case>{
           {kPluginPath, "cannot read " + kPluginPath + "/manifest.ttl: Too many open files"},
           {bare, "cannot list the plug-in folder " + bare + ": Too many open files"}}) {
    SCOPED_TRACE(c.plugin);
    // Every descriptor below the lowest free one is in use: a limit there
    // leaves none to open.
    const int lowest = ::dup(0);
    ASSERT_GE(lowest, 0);
    ::close(lowest);
    rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    // Only the soft limit is lowered; the hard limit is kept so the old limit can be put back.
    const rlimit tight{static_cast<rlim_t>(lowest), before.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    err.str("");
    const int code = runHost({"--plugin", c.plugin, "--list-presets"}, out, err);
    // Restored straight after the run and before any check, so a failing check cannot leave the
    // test process unable to open files.
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(err.str(), "tarvofx-host: " + c.says + "\n");
  }
}
