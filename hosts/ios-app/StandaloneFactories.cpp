// The standalone app's editor factories: the editor also drives the device
// audio, which lives for the rest of the process.

#include <iostream>
#include <memory>

#include "editor/Factories.h"
#include "editor/TarvoFXApp.h"
#include "engine/TarvoFXEngine.h"
#include "framework/graphics/Graphics.h"
#include "hosts/ios-app/AudioSystemIOS.h"
#include "hosts/ios-app/StandaloneAudio.h"

namespace {
std::shared_ptr<_AudioSystem>& processAudio() {
  static std::shared_ptr<_AudioSystem> audioSystem;
  return audioSystem;
}
}  // namespace

std::shared_ptr<_AudioSystem> standaloneAudioSystem() { return processAudio(); }

void releaseStandaloneAudio() {
  std::shared_ptr<_AudioSystem> old = std::move(processAudio());
  if (old) old->stop();
}

std::shared_ptr<App> instantiatePluginEditor(Graphics& g, std::shared_ptr<Plugin> plugin) {
  g.width = 1638;
  g.height = 1228;
  auto engine = std::dynamic_pointer_cast<TarvoFXEngine>(plugin);
  auto editor = std::make_shared<TarvoFXApp>(g, engine);
  // The old device stops before the new one starts.
  releaseStandaloneAudio();
  processAudio() = std::make_shared<AudioSystemIOS>();
  _AudioSystem& audio = *processAudio();
  audio.setup(1, 2);
  audio.bindToApp(editor.get());
  audio.start();
  return editor;
}

std::shared_ptr<App> instantiateApp(Graphics& g) {
  std::cout << "Instantiating plugin" << std::endl;
  std::shared_ptr<Plugin> engine = std::make_shared<TarvoFXEngine>();
  return instantiatePluginEditor(g, std::move(engine));
}

bool hasPlugin() { return true; }
