/*
 * Tests the standalone factories against a scripted audio device. Each test starts from a reset
 * shared AudioSession holding a fresh ManualAudioDevice, and blocks reach the audio system only
 * when the test calls `device->pump`. `instantiatePluginEditor` builds a TarvoFXApp around the
 * given engine and starts the standalone audio system on that device. A second editor releases the
 * first system before starting its own. `instantiateApp` makes plugin and editor in one call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "editor/Factories.h"
#include "editor/TarvoFXApp.h"
#include "engine/TarvoFXEngine.h"
#include "framework/graphics/Graphics.h"
#include "hosts/ios-app/AudioSystemIOS.h"
#include "hosts/ios-app/StandaloneAudio.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/ManualAudioDevice.h"
#include "support/StreamCapture.h"

namespace {

class StandaloneFactoriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reset first so that a device or state left by an earlier test is gone before this test's
    // device is installed.
    AudioSession::shared().reset();
    AudioSession::shared().setDevice(device);
  }
  void TearDown() override {
    testsupport::LogCapture quiet;
    // The standalone audio system is released before the session is reset, so it is not left
    // running on a device the next test no longer uses.
    releaseStandaloneAudio();
    AudioSession::shared().reset();
  }
  std::shared_ptr<App> makeEditor() {
    testsupport::LogCapture quiet;
    // Passes a fresh engine each time, so two calls give two editors with separate engines to
    // compare.
    return instantiatePluginEditor(g, std::make_shared<TarvoFXEngine>());
  }

  std::shared_ptr<ManualAudioDevice> device = std::make_shared<ManualAudioDevice>();
  Graphics g;
};

}  // namespace

TEST_F(StandaloneFactoriesTest, EditorStartsTheDeviceAudio) {
  g.width = 100;
  g.height = 100;
  std::shared_ptr<App> editor = makeEditor();
  ASSERT_NE(editor, nullptr);
  auto* app = dynamic_cast<TarvoFXApp*>(editor.get());
  ASSERT_NE(app, nullptr);
  ASSERT_NE(app->engine, nullptr);
  EXPECT_EQ(app->plugin, app->engine);
  // The factory has replaced the 100×100 set above with its own size.
  EXPECT_EQ(g.width, 1638);  // until the view's first frame
  EXPECT_EQ(g.height, 1228);

  std::shared_ptr<_AudioSystem> audio = standaloneAudioSystem();
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(audio->numInputChannels, 1);
  EXPECT_EQ(audio->numOutputChannels, 2);
  EXPECT_TRUE(audio->isRunning());
  EXPECT_EQ(device->config().inputChannels, 1);
  EXPECT_EQ(device->config().outputChannels, 2);

  // The device's blocks reach the editor before its set-up has run: the
  // first output block starts the engine's transport.
  std::vector<float> in(256, 0.0f);
  // 512 = 256 frames × the two output channels; `in` holds 256 frames for the single input
  // channel.
  std::vector<float> out(512, 1.0f);
  ASSERT_TRUE(device->pump(in.data(), out.data(), 256));
  EXPECT_TRUE(app->engine->playing);
  // One 256-frame block at 100 beats a minute and 48000 frames a second: 100/60 × 256/48000 ≈
  // 0.00889 beats.
  EXPECT_NEAR(app->engine->beatPosition, 100.0 / 60 * 256 / 48000, 1e-9);
  for (float s : out) ASSERT_TRUE(std::isfinite(s));
}

TEST_F(StandaloneFactoriesTest, SecondEditorReplacesTheAudioSystem) {
  std::shared_ptr<App> first = makeEditor();
  // A weak pointer, so the test does not itself keep the first system alive and can see whether
  // the factory let it go.
  std::weak_ptr<_AudioSystem> firstAudio = standaloneAudioSystem();
  ASSERT_FALSE(firstAudio.expired());
  std::shared_ptr<App> second = makeEditor();
  EXPECT_TRUE(firstAudio.expired());  // released, not kept beside the new one
  std::shared_ptr<_AudioSystem> audio = standaloneAudioSystem();
  ASSERT_NE(audio, nullptr);
  EXPECT_TRUE(audio->isRunning());

  // The blocks now go to the second editor only.
  auto* one = dynamic_cast<TarvoFXApp*>(first.get());
  auto* two = dynamic_cast<TarvoFXApp*>(second.get());
  std::vector<float> in(256, 0.0f);
  std::vector<float> out(512, 0.0f);
  ASSERT_TRUE(device->pump(in.data(), out.data(), 256));
  EXPECT_FALSE(one->engine->playing);
  EXPECT_TRUE(two->engine->playing);
}

TEST_F(StandaloneFactoriesTest, AppInOneStepAndPluginCheck) {
  EXPECT_TRUE(hasPlugin());
  std::shared_ptr<App> editor;
  {
    testsupport::StreamCapture out(1);
    testsupport::LogCapture quiet;
    editor = instantiateApp(g);
    const std::string text = out.text();
    // The first and last occurrence being at the same place means the line appears at most once,
    // and the next check requires it at least once.
    EXPECT_EQ(text.find("Instantiating plugin\n"), text.rfind("Instantiating plugin\n"));
    EXPECT_NE(text.find("Instantiating plugin\n"), std::string::npos);
  }
  auto* app = dynamic_cast<TarvoFXApp*>(editor.get());
  ASSERT_NE(app, nullptr);
  // The editor holds the only reference to its engine.
  EXPECT_EQ(app->engineRef.use_count(), 1);
}
