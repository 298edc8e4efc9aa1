/*
 * Tests IOUnit driving a ManualAudioDevice through the shared AudioSession. After input is
 * enabled, formats and callbacks are set, and the unit is initialised and started, each device
 * pump runs one cycle. The input callback runs first; its render call pulls the captured samples
 * into caller-owned buffers, one per channel. The render callback then fills the interleaved
 * output. Recorder keeps the call order and the last render status, and the misuse test checks the
 * status code returned for each wrong call order or argument.
 */
#include "platform/audio/IOUnit.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/audio/AudioSession.h"
#include "platform/audio/ManualAudioDevice.h"
#include "support/StreamCapture.h"

namespace {

// State shared by both callbacks through the refCon pointer; unit must be set before any cycle,
// because onInput renders through it.
struct Recorder {
  IOUnit* unit = nullptr;
  std::vector<std::string> order;
  IOUnit::BufferList inputList;  // two single-channel buffers
  std::vector<float> left = std::vector<float>(256), right = std::vector<float>(256);
  IOUnit::Status renderStatus = 0;
};

IOUnit::Status onInput(void* refCon, IOUnit::RenderFlags* flags, const IOUnit::TimeStamp* ts, std::uint32_t bus,
                       std::uint32_t frames, IOUnit::BufferList* data) {
  auto* r = static_cast<Recorder*>(refCon);
  // Logs the frame count and sample time so the test can see the time advance by the length of the
  // previous cycle.
  r->order.push_back("in " + std::to_string(frames) + " @" + std::to_string(int(ts->sampleTime)) +
                     (data == nullptr ? "" : " with data"));
  // Renders this cycle's input on the bus the unit reported into left and right, and keeps the
  // status for the test to inspect.
  r->renderStatus = r->unit->render(flags, ts, bus, frames, &r->inputList);
  return 0;
}

IOUnit::Status onOutput(void* refCon, IOUnit::RenderFlags*, const IOUnit::TimeStamp*, std::uint32_t bus,
                        std::uint32_t frames, IOUnit::BufferList* data) {
  auto* r = static_cast<Recorder*>(refCon);
  r->order.push_back("out " + std::to_string(frames) + " bus " + std::to_string(bus));
  auto* out = static_cast<float*>(data->buffers[0].data);
  // Writes 0.25 into every interleaved sample of the first buffer, numberChannels samples per
  // frame.
  for (std::uint32_t i = 0; i < frames * data->buffers[0].numberChannels; ++i) out[i] = 0.25f;
  return 0;
}

class IOUnitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AudioSession::shared().reset();
    AudioSession::shared().setDevice(device);
    unit = IOUnit::newInstance();
    recorder.unit = unit.get();
    // Each entry gives one channel, a byte size of 1024 (256 floats) and the vector to fill, so
    // render can deliver up to 256 frames per channel.
    recorder.inputList.buffers = {{1, 1024, recorder.left.data()}, {1, 1024, recorder.right.data()}};
  }
  void TearDown() override { AudioSession::shared().reset(); }

  void configureDuplex() {
    // Enables capture on input element 1, then gives input element 0 and output element 1 the same
    // 48 kHz stereo format.
    ASSERT_EQ(unit->enableIO(IOUnit::Scope::Input, 1, true), 0);
    ASSERT_EQ(unit->setStreamFormat(IOUnit::Scope::Input, 0, {48000, 2}), 0);
    ASSERT_EQ(unit->setStreamFormat(IOUnit::Scope::Output, 1, {48000, 2}), 0);
    ASSERT_EQ(unit->setRenderCallback(&onOutput, &recorder), 0);
    ASSERT_EQ(unit->setInputCallback(&onInput, &recorder), 0);
  }

  std::shared_ptr<ManualAudioDevice> device = std::make_shared<ManualAudioDevice>();
  std::unique_ptr<IOUnit> unit;
  Recorder recorder;
};

}  // namespace

TEST_F(IOUnitTest, EachCycleRunsInputThenOutputAndDeinterleavesIntoChannelBuffers) {
  configureDuplex();
  ASSERT_EQ(unit->initialize(), 0);
  // Initialisation opens the device with the channel counts of the stream formats and a 256-frame
  // block.
  EXPECT_EQ(device->config().inputChannels, 2);
  EXPECT_EQ(device->config().outputChannels, 2);
  EXPECT_EQ(device->config().frames, 256);
  ASSERT_EQ(unit->start(), 0);
  std::vector<float> in(512), out(512, 9.0f);
  for (int i = 0; i < 256; ++i) {
    in[2 * i] = float(i);
    in[2 * i + 1] = -float(i);
  }
  // Each pump is one cycle of interleaved input and output; the second uses 128 frames, which is
  // shorter than the configured block.
  ASSERT_TRUE(device->pump(in.data(), out.data(), 256));
  ASSERT_TRUE(device->pump(in.data(), out.data(), 128));
  EXPECT_EQ(recorder.order, (std::vector<std::string>{"in 256 @0", "out 256 bus 0", "in 128 @256", "out 128 bus 0"}));
  EXPECT_EQ(recorder.renderStatus, 0);
  // Index 100 holds in[200] and in[201] after deinterleaving; the 128-frame second cycle only
  // rewrote indices 0 to 127.
  EXPECT_EQ(recorder.left[100], 100);
  EXPECT_EQ(recorder.right[100], -100);
  EXPECT_EQ(out[0], 0.25f);
  EXPECT_EQ(out[255], 0.25f);  // 128 frames x 2
  // The second cycle wrote 256 samples, so out[256] still holds what the first cycle wrote instead
  // of the initial 9.
  EXPECT_EQ(out[256], 0.25f);  // from the first cycle
}

TEST_F(IOUnitTest, StatusCodesForMisuse) {
  // start before initialize is refused.
  EXPECT_EQ(unit->start(), IOUnit::errUninitialized);
  EXPECT_EQ(unit->enableIO(IOUnit::Scope::Input, 2, true), IOUnit::errInvalidElement);
  EXPECT_EQ(unit->enableIO(IOUnit::Scope::Global, 0, true), IOUnit::errInvalidScope);
  EXPECT_EQ(unit->setStreamFormat(IOUnit::Scope::Input, 0, {48000, 0}), IOUnit::errFormatNotSupported);
  // Only an input format has been set so far, so initialisation refuses.
  EXPECT_EQ(unit->initialize(), IOUnit::errFormatNotSupported);  // no output format yet
  configureDuplex();
  ASSERT_EQ(unit->initialize(), 0);
  // Stream formats cannot change once the unit is initialised.
  EXPECT_EQ(unit->setStreamFormat(IOUnit::Scope::Input, 0, {48000, 1}), IOUnit::errInitialized);
  float data[4];
  IOUnit::BufferList list{{{2, sizeof data, data}}};
  EXPECT_EQ(unit->render(nullptr, nullptr, 1, 2, &list), IOUnit::errTooManyFramesToProcess);  // outside a cycle
  // Bus 0 is not an element render can pull input from.
  EXPECT_EQ(unit->render(nullptr, nullptr, 0, 2, &list), IOUnit::errInvalidElement);
}

TEST_F(IOUnitTest, ADeviceThatCannotOpenFailsInitialisationAndNeverStarts) {
  device->failOpen = true;
  configureDuplex();
  testsupport::LogCapture log;
  EXPECT_EQ(unit->initialize(), IOUnit::errFailedInitialization);
  EXPECT_EQ(unit->start(), IOUnit::errUninitialized);
  EXPECT_FALSE(unit->isRunning());
  float out[4];
  // pump returns false when the device never opened, so neither callback can run.
  EXPECT_FALSE(device->pump(nullptr, out, 2));
}
