// The standalone editor's audio hooks, without a window.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "editor/TarvoFXApp.h"
#include "engine/TarvoFXEngine.h"
#include "engine/synth/DemoSong.h"
#include "engine/synth/PolySynth.h"
#include "engine/synth/SinVoice.h"
#include "framework/graphics/Graphics.h"
#include "support/AllocationCounter.h"
#include "support/StreamCapture.h"

namespace {

// Counts the engine's play-state notifications so the tests can check how often the app reports
// that the transport started.
class CountingEngine : public TarvoFXEngine {
 public:
  void playStateChanged() override { ++playStateChanges; }
  int playStateChanges = 0;
};

class TarvoFXAppAudioTest : public ::testing::Test {
 protected:
  // The app is released before the fixture's engine pointer, inside a LogCapture scope, so the
  // engine is still held here while the app is torn down.
  void TearDown() override {
    testsupport::LogCapture quiet;
    app.reset();
    engine.reset();
  }
  // One output block of `frames` stereo frames.
  std::vector<float> out(int frames) {
    // The block is prefilled with 7.0 so any sample audioOut leaves unwritten would show. It holds
    // frames * 2 values because the samples are interleaved stereo.
    std::vector<float> block(static_cast<size_t>(frames) * 2, 7.0f);
    app->audioOut(block.data(), frames, 2);
    return block;
  }
  void expectEngineInput(const std::vector<float>& raw) {
    ASSERT_EQ(app->engineIn.size(), raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
      // The engine receives the mixed input scaled by 0.2. For example, a raw 0.25 reaches it as
      // 0.05.
      ASSERT_NEAR(app->engineIn[i], raw[i] * 0.2f, 1e-6) << i;
    }
  }

  // The declaration order matters: g and engine are constructed before app, whose initializer
  // receives them.
  Graphics g;
  std::shared_ptr<CountingEngine> engine = std::make_shared<CountingEngine>();
  std::unique_ptr<TarvoFXApp> app = std::make_unique<TarvoFXApp>(g, engine);
};

}  // namespace

TEST_F(TarvoFXAppAudioTest, SilentBlocksRunTheFixedClock) {
  std::vector<float> block = out(256);
  expectEngineInput(std::vector<float>(512, 0.0f));
  EXPECT_EQ(engine->tempo, 100);
  EXPECT_NEAR(engine->beatPosition, 0.0088889, 1e-6);  // 100 / 60 x 256 / 48000
  EXPECT_TRUE(engine->playing);
  EXPECT_EQ(engine->playStateChanges, 1);
  // The caller's block must match the engine's output buffer sample for sample.
  for (size_t i = 0; i < block.size(); ++i) ASSERT_EQ(block[i], app->engineOut[i]);
  out(256);
  EXPECT_NEAR(engine->beatPosition, 2 * 0.0088889, 1e-6);
  EXPECT_EQ(engine->playStateChanges, 1);  // only the first block
}

TEST_F(TarvoFXAppAudioTest, MonoMicrophoneReachesBothChannelsWhenEnabled) {
  std::vector<float> mic(256);
  for (int i = 0; i < 256; ++i) mic[i] = std::sin(0.05f * i) * 0.5f;
  app->audioIn(mic.data(), 256, 1);
  // A 256-frame mono block is stored as 512 interleaved samples even while the mic is off. The
  // mute is applied later, in audioOut.
  ASSERT_EQ(app->micBuffer.size(), 512u);
  out(256);
  expectEngineInput(std::vector<float>(512, 0.0f));  // muted until enabled

  app->micOn = true;
  app->audioIn(mic.data(), 256, 1);
  out(256);
  std::vector<float> expected(512);
  // Each mono sample is copied to both the left and the right channel.
  for (int i = 0; i < 256; ++i) expected[2 * i] = expected[2 * i + 1] = mic[i];
  expectEngineInput(expected);

  // A stereo block is kept as it is; other channel counts keep the last one.
  std::vector<float> stereo(512);
  for (int i = 0; i < 512; ++i) stereo[i] = 0.001f * i;
  app->audioIn(stereo.data(), 256, 2);
  std::vector<float> quad(1024, 9.0f);
  // The four-channel block is not taken. Its 9.0 samples would show in the engine input if they
  // replaced the stereo block.
  app->audioIn(quad.data(), 256, 4);
  out(256);
  expectEngineInput(stereo);
}

TEST_F(TarvoFXAppAudioTest, KeyboardMicrophoneAndDemoSongAreMixed) {
  // References made beside the app from the same inputs.
  PolySynth<SinVoice> synth;
  DemoSong song;
  MidiMessage on;
  on.status = 0x90;
  on.channel = 1;
  on.note = 48;
  on.value = 100;
  // The reference synth gets the same note-on at offset 0 as the message queued to the app, so
  // both render the same first 256 frames.
  synth.midiReceived(on, 0);
  std::vector<float> mic(256, 0.25f);

  MidiMessage sent = on;
  app->midiQueue.enqueue(sent);
  app->micOn = true;
  app->demoOn = true;
  app->audioIn(mic.data(), 256, 1);
  out(256);

  std::vector<float> expected(512, 0.0f);
  for (auto& voice : synth.voices) {
    if (voice.isActive()) voice.render(expected.data(), 256, 2);
  }
  float synthPeak = 0;
  for (float s : expected) synthPeak = std::max(synthPeak, std::abs(s));
  EXPECT_GT(synthPeak, 0.01f);  // the note sounds
  // The mic's constant 0.25 is added to the synth output, then the demo song renders into the same
  // buffer.
  for (float& s : expected) s += 0.25f;
  song.render(expected.data(), 256);
  expectEngineInput(expected);

  // The demo song sets the tempo: a step of 8000 samples is a sixteenth.
  EXPECT_NEAR(engine->tempo, 90, 1e-9);
  // 256 samples into an 8000-sample sixteenth is 0.032 of a step. Divided by 4 sixteenths per
  // beat, that gives 0.008 beats.
  EXPECT_NEAR(engine->beatPosition, 256.0 / 8000 / 4, 1e-12);
  EXPECT_NEAR(engine->beatPosition,
              (app->demoSong.stepCount + app->demoSong.sampleInStep / 8000.0) / 4, 1e-12);
}

TEST_F(TarvoFXAppAudioTest, BlockSizeChangesResizeTheEngineBuffers) {
  // Before any block the engine buffers hold 4096 samples. A 512-frame stereo block resizes both
  // to 1024.
  EXPECT_EQ(app->engineIn.size(), 4096u);
  std::vector<float> block = out(512);
  EXPECT_EQ(app->engineIn.size(), 1024u);
  EXPECT_EQ(app->engineOut.size(), 1024u);
  for (float s : block) ASSERT_TRUE(std::isfinite(s));
  // Nothing but positive frame counts runs the engine.
  std::vector<float> none(4, 3.0f);
  app->audioOut(none.data(), 0, 2);
  app->audioOut(nullptr, 64, 2);
  // Neither the zero-frame call nor the null-buffer call wrote to the block, so its first sample
  // keeps 3.0.
  EXPECT_EQ(none[0], 3.0f);
}

TEST_F(TarvoFXAppAudioTest, SteadyBlocksDoNotAllocate) {
  std::vector<float> mic(256, 0.1f);
  std::vector<float> block(512);
  app->micOn = true;
  app->demoOn = true;
  MidiMessage on;
  on.status = 0x90;
  on.note = 60;
  on.value = 100;
  app->midiQueue.enqueue(on);
  app->audioIn(mic.data(), 256, 1);
  // The first block, which starts the transport, runs before the counter exists, and so does
  // queuing the note-off.
  app->audioOut(block.data(), 256, 2);  // first block: transport start
  MidiMessage off = on;
  off.status = 0x80;
  off.value = 0;
  app->midiQueue.enqueue(off);
  // Allocations are counted only from here. Twenty blocks with mic, demo and a pending note-off
  // must make none.
  testsupport::AllocationCounter allocations;
  for (int i = 0; i < 20; ++i) {
    app->audioIn(mic.data(), 256, 1);
    app->audioOut(block.data(), 256, 2);
  }
  EXPECT_EQ(allocations.count(), 0u);
}
