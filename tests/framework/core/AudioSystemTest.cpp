/*
 * Checks the shared behaviour of the _AudioSystem base class through FakeDevice, which implements
 * the device hooks by logging each call together with the buffer size and sample rate stored at
 * that moment. FakeDevice::cycle stands in for a device thread: it calls the input callback and
 * then the output callback with the stored channel counts. RecordingApp, bound through bindToApp,
 * records the blocks it receives and fills its output. The tests cover the defaults, setters that
 * restart only a running device, the routing of blocks to a bound app, and the default port and
 * latency methods.
 */
#include "framework/core/AudioSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/AudioIO.h"
#include "support/StreamCapture.h"

namespace {

// A device that records the calls it gets (with the stored block size and
// rate at that moment) and runs one I/O cycle on request.
class FakeDevice : public _AudioSystem {
 public:
  void setup(int numInputs, int numOutputs) override {
    numInputChannels = numInputs;
    numOutputChannels = numOutputs;
    log("setup");
  }
  void start() override {
    running = true;
    log("start");
  }
  void stop() override {
    running = false;
    log("stop");
  }
  bool isRunning() override { return running; }
  std::vector<AudioPort> getOutputs() override { return {}; }
  std::vector<AudioPort> getInputs() override { return {}; }

  // One cycle as a device thread runs it: input first, then output.
  void cycle(float* in, float* out, int frames) {
    // The channel counts passed here are the ones setup stored, or the defaults of 2 if setup
    // never ran.
    inputCallback(in, frames, numInputChannels);
    outputCallback(out, frames, numOutputChannels);
  }

  bool running = false;
  std::vector<std::string> calls;

 private:
  void log(const std::string& call) {
    // Each entry reads "name size rate", so "start 512 0" shows that the new size was already
    // stored when the device restarted.
    calls.push_back(call + " " + std::to_string(bufferSize) + " " +
                    std::to_string(static_cast<int>(sampleRate)));
  }
};

struct Block {
  const float* data = nullptr;
  // -1 marks a block that no callback has recorded yet.
  int frames = -1;
  int channels = -1;
};

class RecordingApp : public AudioIO {
 public:
  void audioIn(float* data, int frames, int channels) override { in = {data, frames, channels}; }
  void audioOut(float* data, int frames, int channels) override {
    out = {data, frames, channels};
    // Filling every sample with 0.5 lets a test see that the app wrote the device's whole output
    // block.
    for (int i = 0; i < frames * channels; ++i) data[i] = 0.5f;
  }
  Block in, out;
};

}  // namespace

TEST(AudioSystem, NewDeviceDefaults) {
  FakeDevice device;
  EXPECT_EQ(device.getBufferSize(), 256);
  EXPECT_EQ(device.getSampleRate(), 0.0f);
  EXPECT_EQ(device.numInputChannels, 2);
  EXPECT_EQ(device.numOutputChannels, 2);
  // Unbound callbacks are callable and do nothing.
  float in[4] = {1, 2, 3, 4}, out[4] = {1, 2, 3, 4};
  // With no app bound, the callbacks must leave both buffers as they were.
  device.cycle(in, out, 2);
  EXPECT_EQ(out[3], 4.0f);
}

TEST(AudioSystem, SettersRestartOnlyARunningDevice) {
  struct Case {
    bool running;
    std::vector<std::string> expected;
  };
  // Stopped: the value is only stored. Running: stop, store, start again.
  const Case bufferCases[] = {{false, {}}, {true, {"stop 256 0", "start 512 0"}}};
  for (const Case& c : bufferCases) {
    FakeDevice device;
    // Setting the flag directly makes the device look running without logging a start.
    device.running = c.running;
    device.setBufferSize(512);
    EXPECT_EQ(device.getBufferSize(), 512);
    EXPECT_EQ(device.calls, c.expected) << "running " << c.running;
    EXPECT_EQ(device.isRunning(), c.running);
  }
  const Case rateCases[] = {{false, {}}, {true, {"stop 256 0", "start 256 44100"}}};
  for (const Case& c : rateCases) {
    FakeDevice device;
    device.running = c.running;
    device.setSampleRate(44100);
    EXPECT_EQ(device.getSampleRate(), 44100.0f);
    EXPECT_EQ(device.calls, c.expected) << "running " << c.running;
  }
}

TEST(AudioSystem, BoundAppReceivesTheDeviceBlocksUnchanged) {
  FakeDevice device;
  RecordingApp app;
  // One input and two output channels, so a 256-frame cycle needs 256 input and 512 output floats.
  device.setup(1, 2);
  device.bindToApp(&app);
  std::vector<float> in(256), out(512);
  device.cycle(in.data(), out.data(), 256);
  EXPECT_EQ(app.in.data, in.data());
  EXPECT_EQ(app.in.frames, 256);
  EXPECT_EQ(app.in.channels, 1);
  EXPECT_EQ(app.out.data, out.data());
  EXPECT_EQ(app.out.frames, 256);
  EXPECT_EQ(app.out.channels, 2);
  // The last float is written only if the app received frames times channels samples.
  EXPECT_EQ(out[511], 0.5f);
}

TEST(AudioSystem, DefaultPortAndLatencyAnswersLogTheirLines) {
  FakeDevice device;
  testsupport::LogCapture capture;
  device.setInput(AudioPort{3, "mic"});
  device.setOutput(AudioPort{4, "speaker"});
  // The requested ports are not kept; both getters answer with an id of -1.
  EXPECT_EQ(device.getInput().id, -1);
  EXPECT_EQ(device.getOutput().id, -1);
  EXPECT_EQ(device.getLatency(), 0.0);
  EXPECT_EQ(capture.text(),
            "[error] AudioSystem::setInput() not implemented - you got to do it yourself\n"
            "[error] AudioSystem::setOutput() not implemented - you got to do it yourself\n"
            "[error] AudioSystem::getInput() not implemented - you got to do it yourself\n"
            "[error] AudioSystem::getOutput() not implemented - you got to do it yourself\n"
            "[error] Error: AudioSystem::getLatency() not implemented!\n");
}
