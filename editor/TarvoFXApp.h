#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <readerwriterqueue/readerwriterqueue.h>

#include "editor/Global.h"
#include "framework/core/MidiMessage.h"
#include "framework/ui/PluginEditor.h"

#ifdef TARVO_STANDALONE
#include "engine/synth/DemoSong.h"
#include "engine/synth/PolySynth.h"
#include "engine/synth/SinVoice.h"
#include "framework/core/FloatBuffer.h"
#endif

class ChromaticKeyboard;
class Cog;
class FXSliderSection;
class GridSegmented;
class HoldClearButton;
class MidiIcon;
class OrvaneLogo;
class PresetModal;
class PresetsSection;
class SettingsModal;
class TarvoFXEngine;
class TFXBG;
class TFXButton;
class TFXLabel;
class TFXSlider;
class TFXTitle;
class XFaderModal;

// The effects editor: builds the widget tree over the engine, wires the
// widgets to it and lays them out for any window shape. The standalone build
// (TARVO_STANDALONE) also plays the on-screen keyboard, the microphone and the
// demo song through the engine.
class TarvoFXApp : public PluginEditor {
 public:
  TarvoFXApp(Graphics& g, std::shared_ptr<TarvoFXEngine> engine);
  ~TarvoFXApp() override;

#ifdef TARVO_STANDALONE
  void audioIn(float* samples, int frames, int channels) override;
  void audioOut(float* samples, int frames, int channels) override;
#endif
  // Escape (27) closes the topmost pop-up (preset browser, XY pad, extras),
  // as a tap outside it does.
  void keyDown(int key) override;
  void keyUp(int key) override { (void)key; }
  void resized() override;
  void setup() override;
  void update() override;
  // The values the editor shows, moved by the host or the audio thread since
  // the last call (amounts and volume of the scene playing, XY position and
  // weights, the level while the pad shows).
  bool valuesChanged() override;
  void draw() override;
  std::pair<int, int> getPreferredSize() override { return {1024, 256}; }

  void doLayout();
  void positionUIRoot();

  // Shared by the callbacks.
  void enterXYScene();
  int nearestSceneCell() const;
  void resetSceneSliders();
  void setEngineScene(int scene);
  // Main thread: gives the engine's state `name` (the name a save writes and
  // the host's state carries); returns the name it had.
  std::string nameLivePreset(const std::string& name);

#ifdef TARVO_STANDALONE
  ChromaticKeyboard* keyboard = nullptr;
  TFXButton* micButton = nullptr;
  TFXButton* demoButton = nullptr;
  moodycamel::ReaderWriterQueue<MidiMessage> midiQueue{100};
#endif
  TarvoFXEngine* engine;
  std::shared_ptr<TarvoFXEngine> engineRef;
  Global global;
  FXSliderSection* sliders = nullptr;
  TFXTitle* title = nullptr;
  PresetsSection* presetsSection = nullptr;
  PresetModal* presetModal = nullptr;
  SettingsModal* settingsModal = nullptr;
  TFXLabel* presetLabel = nullptr;
  TFXLabel* sceneLabel = nullptr;
  GridSegmented* sceneSelector = nullptr;
  HoldClearButton* holdClear = nullptr;
  TFXButton* xyButton = nullptr;
  TFXButton* orderButton = nullptr;
  TFXSlider* volumeSlider = nullptr;
  XFaderModal* xyModal = nullptr;
  OrvaneLogo* logo = nullptr;
  Cog* cog = nullptr;
  MidiIcon* midiIcon = nullptr;
  TFXBG* bg = nullptr;
  float wideAspect = 1.8f;
#ifdef TARVO_STANDALONE
  DemoSong demoSong;
  std::atomic<bool> demoOn{false};
  FloatBuffer micBuffer;
  FloatBuffer engineIn{4096};
  FloatBuffer engineOut{4096};
  std::atomic<bool> micOn{false};
  PolySynth<SinVoice> synth;
  double clockBeats = 0;
  double bpm = 100;
#endif

 private:
  // The engine's news this editor has shown (see TarvoFXEngine): scene changes
  // and preset loads from any source reach every open editor at its next
  // update, on the main thread.
  std::uint32_t seenSceneSerial = 0;
  std::uint32_t seenPresetSerial = 0;
  struct PresetListener;
  void followEngine();
  std::array<int, 16> queuedOrder{};
  std::uint64_t shownValues = 0;  // fingerprint of what valuesChanged saw last
  bool orderQueued = false;  // queuedOrder waits for the audio thread
  void bindCallbacks();
  void unbindPresetListener();
  void handOverOrder(const std::array<int, 16>& order);
  void onPresetLoaded(const std::array<int, 16>& order, const std::string& name, bool holding,
                      int scene);
#ifdef TARVO_STANDALONE
  void bindStandaloneWidgets();
  void drawNotice();
#endif
};
