/*
 * Drives AudioSystemIOS against a ManualAudioDevice registered with the shared AudioSession,
 * pumping blocks by hand so each callback runs on the test thread. RecordingIO plays the app: it
 * logs every audioIn and audioOut block, keeps the last input and writes a fixed level to the
 * output. The fixture resets the shared session before each test and again after destroying the
 * system, so no session state carries from one test to the next. Tests that check callbacks call
 * setup, then bindToApp and start, before pumping. Logs from setup and teardown are captured to
 * keep the output quiet.
 */
#include "hosts/ios-app/AudioSystemIOS.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/AudioIO.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/DenormalGuard.h"
#include "platform/audio/ManualAudioDevice.h"
#include "support/AllocationCounter.h"
#include "support/StreamCapture.h"

namespace {

// Records the blocks and fills the output with `level`.
class RecordingIO : public AudioIO {
 public:
  // Copies frames * channels interleaved samples; 256 frames of 2 channels is 512 floats. assign
  // reuses lastIn's capacity, so a test that reserves first sees no allocation from this copy.
  void audioIn(float* data, int frames, int channels) override {
    events.push_back(Block{'i', frames, channels});
    lastIn.assign(data, data + static_cast<size_t>(frames) * channels);
    // flushed starts true and stays true only if every callback ran while DenormalGuard reported
    // active; a single miss latches it false.
    flushed = flushed && DenormalGuard::active();
  }
  void audioOut(float* data, int frames, int channels) override {
    events.push_back(Block{'o', frames, channels});
    // Writes every interleaved sample, so a test that pre-fills the output with another value can
    // see the whole buffer was handed over.
    for (int i = 0; i < frames * channels; ++i) data[i] = level;
    flushed = flushed && DenormalGuard::active();
  }
  // Compared member by member through the defaulted operator==, so tests can compare whole event
  // lists; kind is 'i' for input or 'o' for output.
  struct Block {
    char kind;
    int frames;
    int channels;
    bool operator==(const Block&) const = default;
  };
  std::vector<Block> events;
  std::vector<float> lastIn;
  float level = 0.5f;
  bool flushed = true;
};

class AudioSystemIOSTest : public ::testing::Test {
 protected:
  // The device is registered with the freshly reset session before any setup call, so setup opens
  // this test's device.
  void SetUp() override {
    AudioSession::shared().reset();
    AudioSession::shared().setDevice(device);
  }
  // The system is destroyed before the session is reset; destroying a running system stops and
  // closes the device (see StartAndStop), and its logs are swallowed.
  void TearDown() override {
    testsupport::LogCapture quiet;
    audio.reset();
    AudioSession::shared().reset();
  }
  void setup(int in, int out) {
    testsupport::LogCapture quiet;
    audio->setup(in, out);
  }

  // The fixture keeps its own reference so tests can configure, pump and inspect the device after
  // handing it to the session.
  std::shared_ptr<ManualAudioDevice> device = std::make_shared<ManualAudioDevice>();
  std::unique_ptr<AudioSystemIOS> audio = std::make_unique<AudioSystemIOS>();
  RecordingIO io;
};

}  // namespace

// checkStatus returns false and logs one ERROR line for every nonzero status: known codes print
// their constant name, others print Unknown. Zero returns true and logs nothing.
TEST(AudioSystemIOSStatus, ErrorNamesAndLogLines) {
  struct Case {
    int status;
    const char* line;
  };
  const Case cases[] = {
      {-10875, "ERROR: kAudioUnitErr_FailedInitialization (-10875)"},
      {-10879, "ERROR: kAudioUnitErr_InvalidProperty (-10879)"},
      {-10847, "ERROR: kAudioUnitErr_Unauthorized (-10847)"},
      {-10863, "ERROR: kAudioUnitErr_CannotDoInCurrentContext (-10863)"},
      {-10870, "ERROR: Unknown (-10870)"},  // a gap in the table
      {-10880, "ERROR: Unknown (-10880)"},  // just below it
      {-10846, "ERROR: Unknown (-10846)"},  // just above it
      {-50, "ERROR: Unknown (-50)"},
  };
  for (const Case& c : cases) {
    // A fresh capture per case, so each expected line is searched only in that call's output.
    testsupport::LogCapture log;
    EXPECT_FALSE(AudioSystemIOS::checkStatus(c.status));
    EXPECT_NE(log.text().find(c.line), std::string::npos) << log.text();
  }
  testsupport::LogCapture log;
  EXPECT_TRUE(AudioSystemIOS::checkStatus(0));
  EXPECT_EQ(log.text(), "");
}

TEST_F(AudioSystemIOSTest, DuplexSetupConfiguresSessionAndUnit) {
  EXPECT_EQ(audio->numInputChannels, 2);  // the defaults before setup
  EXPECT_EQ(audio->sampleRate, 0);
  EXPECT_FALSE(audio->isRunning());
  setup(1, 2);
  EXPECT_TRUE(audio->setupSucceeded());
  const AudioSession& session = AudioSession::shared();
  EXPECT_EQ(session.category(), AudioSession::Category::PlayAndRecord);
  EXPECT_EQ(session.categoryOptions(), 9u);
  EXPECT_TRUE(session.isActive());
  EXPECT_EQ(audio->sampleRate, 48000);  // the device's rate is adopted
  EXPECT_EQ(session.ioBufferFrames(), 256);
  EXPECT_EQ(device->config().sampleRate, 48000);
  EXPECT_EQ(device->config().frames, 256);
  EXPECT_EQ(device->config().inputChannels, 1);
  EXPECT_EQ(device->config().outputChannels, 2);
  ASSERT_NE(audio->inputContext(), nullptr);
  ASSERT_EQ(audio->inputContext()->list.buffers.size(), 1u);
  EXPECT_EQ(audio->inputContext()->list.buffers[0].numberChannels, 1u);
  // One mono buffer sized for a full block: 256 frames × 1 channel × 4 bytes per float = 1024
  // bytes.
  EXPECT_EQ(audio->inputContext()->list.buffers[0].dataByteSize, 256u * 4);
  // The input context points back at the system that owns it.
  EXPECT_EQ(audio->inputContext()->system, audio.get());
}

TEST_F(AudioSystemIOSTest, OutputOnlySetupUsesPlaybackAndNoInput) {
  setup(0, 2);
  EXPECT_EQ(AudioSession::shared().category(), AudioSession::Category::Playback);
  EXPECT_EQ(audio->inputContext(), nullptr);
  EXPECT_EQ(device->config().inputChannels, 0);
  audio->bindToApp(&io);
  audio->start();
  std::vector<float> out(512);
  // 256 frames × 2 channels = 512 output floats; the input pointer is null because no input was
  // set up.
  ASSERT_TRUE(device->pump(nullptr, out.data(), 256));
  EXPECT_EQ(io.events, (std::vector<RecordingIO::Block>{{'o', 256, 2}}));
}

TEST_F(AudioSystemIOSTest, EachBlockGoesToAudioInThenAudioOutWithoutAllocating) {
  setup(1, 2);
  audio->bindToApp(&io);
  audio->start();
  EXPECT_TRUE(audio->isRunning());
  std::vector<float> in(256), out(512, 9.0f);
  for (int i = 0; i < 256; ++i) in[i] = std::sin(float(i) * 0.1f);
  // Reserving ahead keeps the recorder's own vectors from allocating inside the counted region, so
  // any count comes from the system's callback path.
  io.lastIn.reserve(4096);
  io.events.reserve(16);
  // The warm-up block runs outside the counter, so work done only on the first callback is not
  // counted.
  ASSERT_TRUE(device->pump(in.data(), out.data(), 256));  // warm-up
  {
    testsupport::AllocationCounter counter;
    for (int b = 0; b < 3; ++b) ASSERT_TRUE(device->pump(in.data(), out.data(), 256));
    EXPECT_EQ(counter.count(), 0u);
  }
  // Warm-up plus three counted blocks, each producing an 'i' then an 'o' event: 4 × 2 = 8.
  ASSERT_EQ(io.events.size(), 8u);
  for (size_t i = 0; i < io.events.size(); i += 2) {
    EXPECT_EQ(io.events[i], (RecordingIO::Block{'i', 256, 1}));
    EXPECT_EQ(io.events[i + 1], (RecordingIO::Block{'o', 256, 2}));
  }
  EXPECT_EQ(io.lastIn, in);
  // Both ends of the 512-sample output hold the recorder's 0.5, so the 9.0 fill was overwritten
  // throughout.
  EXPECT_EQ(out[0], 0.5f);
  EXPECT_EQ(out[511], 0.5f);
  EXPECT_TRUE(io.flushed);
}

TEST_F(AudioSystemIOSTest, OutputCallsCarryAtMost4096Samples) {
  setup(1, 2);
  audio->bindToApp(&io);
  audio->start();
  io.level = 1;
  std::vector<float> out(2 * 3000, 9.0f);
  // 512 frames × 2 channels = 1024 samples, under the limit, so the app receives the block whole.
  ASSERT_TRUE(device->pump(nullptr, out.data(), 512));
  EXPECT_EQ(io.events.back(), (RecordingIO::Block{'o', 512, 2}));
  // 3000 frames × 2 = 6000 samples exceed 4096: the app gets one call of 2048 frames (4096
  // samples) and the remaining 952 frames come out as zeros.
  ASSERT_TRUE(device->pump(nullptr, out.data(), 3000));
  EXPECT_EQ(io.events.back(), (RecordingIO::Block{'o', 2048, 2}));
  EXPECT_EQ(out[4095], 1);
  for (size_t i = 4096; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;  // the rest is silent
}

TEST_F(AudioSystemIOSTest, StartAndStop) {
  setup(1, 2);
  audio->start();
  EXPECT_TRUE(audio->isRunning());
  EXPECT_TRUE(device->isRunning());
  audio->stop();
  EXPECT_FALSE(audio->isRunning());
  EXPECT_FALSE(device->isRunning());
  // Stopping also deactivates the session; the next start brings the system back up.
  EXPECT_FALSE(AudioSession::shared().isActive());
  audio->start();
  EXPECT_TRUE(audio->isRunning());
  audio.reset();  // a running system stops and closes the device
  EXPECT_FALSE(device->isOpen());
}

TEST_F(AudioSystemIOSTest, ADeviceThatCannotOpenNeverRuns) {
  // With failOpen set, setup fails and the later start is refused; both the initialization failure
  // and the uninitialized-unit error are logged.
  device->failOpen = true;
  testsupport::LogCapture log;
  audio->setup(1, 2);
  EXPECT_FALSE(audio->setupSucceeded());
  audio->start();
  EXPECT_FALSE(audio->isRunning());
  EXPECT_NE(log.text().find("ERROR: kAudioUnitErr_FailedInitialization (-10875)"), std::string::npos);
  EXPECT_NE(log.text().find("ERROR: kAudioUnitErr_Uninitialized (-10867)"), std::string::npos);
}

TEST_F(AudioSystemIOSTest, ASecondSetupReplacesTheUnit) {
  setup(1, 2);
  audio->start();
  setup(0, 2);
  EXPECT_FALSE(audio->isRunning());
  // The second setup stops the running unit, opens the device again (two opens in all) and drops
  // the input context because it asks for no input.
  EXPECT_EQ(device->opens, 2);
  EXPECT_EQ(audio->inputContext(), nullptr);
  audio->start();
  EXPECT_TRUE(audio->isRunning());
}

TEST_F(AudioSystemIOSTest, PortsAreListedAndLogged) {
  device->outputs = {"Speaker", "Headphones"};
  device->inputs = {{"Microphone", 1}};
  testsupport::LogCapture log;
  const auto outputs = audio->getOutputs();
  const auto inputs = audio->getInputs();
  ASSERT_EQ(outputs.size(), 2u);
  EXPECT_EQ(outputs[1].name, "Headphones");
  // Output ports are listed with id -1.
  EXPECT_EQ(outputs[1].id, -1);
  ASSERT_EQ(inputs.size(), 1u);
  EXPECT_EQ(inputs[0].name, "Microphone");
  EXPECT_NE(log.text().find("[error] ---Got 2 data sources"), std::string::npos) << log.text();
  EXPECT_NE(log.text().find("Port: Microphone"), std::string::npos);
  EXPECT_NE(log.text().find("CHANNEL Microphone 1 , num 1 label: 0"), std::string::npos);
}

// Several input channels arrive interleaved, counted in frames.
TEST_F(AudioSystemIOSTest, StereoInputArrivesInterleaved) {
  // Two input channels of 256 frames arrive as 512 interleaved floats, alternating 1 and -1; the
  // block reports frames, not samples.
  setup(2, 2);
  audio->bindToApp(&io);
  audio->start();
  std::vector<float> in(512), out(512);
  for (int i = 0; i < 256; ++i) {
    in[2 * i] = 1;
    in[2 * i + 1] = -1;
  }
  ASSERT_TRUE(device->pump(in.data(), out.data(), 256));
  EXPECT_EQ(io.events.front(), (RecordingIO::Block{'i', 256, 2}));
  EXPECT_EQ(io.lastIn, in);
}
