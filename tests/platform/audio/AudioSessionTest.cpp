/*
 * Tests the shared AudioSession. The preferred sample rate and IO buffer duration turn into the
 * rate and block length it reports. Requests out of range return a non-empty error string and
 * change nothing. The category and the input and output ports come from the device that was set.
 * The fixture resets the singleton before and after each test, so preferences from one test never
 * reach another.
 */
#include "platform/audio/AudioSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/audio/ManualAudioDevice.h"

class AudioSessionTest : public ::testing::Test {
 protected:
  void SetUp() override { session.reset(); }
  void TearDown() override { session.reset(); }
  AudioSession& session = AudioSession::shared();
};

TEST_F(AudioSessionTest, RateAndBlockLength) {
  EXPECT_EQ(session.sampleRate(), 48000);  // no preference: the device's rate
  // 256 frames at 48000 Hz is the requested duration, so the block length comes back as exactly
  // 256.
  EXPECT_EQ(session.setPreferredIOBufferDuration(256.0 / 48000), "");
  EXPECT_EQ(session.ioBufferFrames(), 256);
  EXPECT_EQ(session.setPreferredSampleRate(44100), "");
  EXPECT_EQ(session.sampleRate(), 44100);
  EXPECT_EQ(session.setPreferredIOBufferDuration(1.0), "");
  // One second at 44100 Hz would be 44100 frames; the session caps the block at 4096.
  EXPECT_EQ(session.ioBufferFrames(), 4096);  // at most one slice
  EXPECT_EQ(session.setPreferredIOBufferDuration(0.0001), "");
  // 0.0001 s is about 4.4 frames at 44100 Hz; the result is raised to 32.
  EXPECT_EQ(session.ioBufferFrames(), 32);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double bad : {-1.0, 100.0, 1e9, nan}) EXPECT_NE(session.setPreferredSampleRate(bad), "") << bad;
  EXPECT_EQ(session.sampleRate(), 44100);  // refused values change nothing
  for (double bad : {0.0, -1.0, nan}) EXPECT_NE(session.setPreferredIOBufferDuration(bad), "") << bad;
  EXPECT_EQ(session.ioBufferFrames(), 32);
}

TEST_F(AudioSessionTest, CategoryAndPortsFromTheDevice) {
  EXPECT_EQ(session.setCategory(AudioSession::Category::PlayAndRecord, 9), "");
  EXPECT_EQ(session.category(), AudioSession::Category::PlayAndRecord);
  EXPECT_EQ(session.categoryOptions(), 9u);
  // The options value 0x40 is refused with Playback, while 9 was accepted with PlayAndRecord.
  EXPECT_NE(session.setCategory(AudioSession::Category::Playback, 0x40), "");
  auto device = std::make_shared<ManualAudioDevice>();
  device->inputs = {{"Line", 2}};
  session.setDevice(device);
  EXPECT_EQ(session.outputDataSources(), std::vector<std::string>{"Speaker"});
  const auto inputs = session.availableInputs();
  ASSERT_EQ(inputs.size(), 1u);
  EXPECT_EQ(inputs[0].portName, "Line");
  ASSERT_EQ(inputs[0].channels.size(), 2u);
  // Channel names are the port name followed by the 1-based channel number.
  EXPECT_EQ(inputs[0].channels[1].channelName, "Line 2");
  EXPECT_EQ(inputs[0].channels[1].channelNumber, 2u);
}
