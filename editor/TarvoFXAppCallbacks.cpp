// The functions that tie the widgets and the engine together.

#include <algorithm>
#include <cmath>

#include "editor/TarvoFXApp.h"
#include "editor/browser/PresetModal.h"
#include "editor/browser/SettingsModal.h"
#include "editor/panels/FXSlider.h"
#include "editor/panels/FXSliderSection.h"
#include "editor/panels/SliderGrid.h"
#include "editor/panels/TFXFader.h"
#include "editor/panels/XFaderModal.h"
#include "editor/widgets/Cog.h"
#include "editor/widgets/GridSegmented.h"
#include "editor/widgets/HoldClearButton.h"
#include "editor/widgets/MidiIcon.h"
#include "editor/widgets/PresetsSection.h"
#include "editor/widgets/TFXBG.h"
#include "editor/widgets/TFXButton.h"
#include "editor/widgets/TFXSlider.h"
#include "engine/TarvoFXEngine.h"
#include "framework/ui/RootLayer.h"

#ifdef TARVO_STANDALONE
#include "editor/browser/ChromaticKeyboard.h"
#endif

// The editor's binding of TarvoFXEngine::presetLoaded, by type so that an
// editor going away can tell its own binding from another editor's.
struct TarvoFXApp::PresetListener {
  // The destructor removes this binding only while it still points at this editor.
  TarvoFXApp* app;
  void operator()(std::array<int, 16> order, std::string name, bool holding, int scene) const {
    // The serial is taken first, so followEngine at the next update counts this load as shown and
    // does not apply it again.
    app->seenPresetSerial = app->engine->presetSerial();
    app->onPresetLoaded(order, name, holding, scene);
  }
};

namespace {
// The host parameter numbers that the scene selector and the volume slider report through
// parameterEdited.
constexpr unsigned kSceneParameter = 18;
constexpr unsigned kVolumeParameter = 19;
// The hold-clear cell that stands for hold, as in onPresetLoaded.
constexpr int kHoldCell = 1;
}  // namespace

// Runs once from setup, after the widgets exist. The volume lambdas capture the engine's live
// preset by reference and act on whatever scene is playing at call time. Each edit goes to the
// preset through storeShared and then to the host, between the begin and end of a gesture.
void TarvoFXApp::bindCallbacks() {
  TFXPreset& live = engine->settings.preset;
  volumeSlider->getValue = [&live] { return loadShared(live.scenes[live.sceneNow()].volume); };
  volumeSlider->setValue = [this, &live](float v) {
    storeShared(live.scenes[live.sceneNow()].volume, v);
    global.parameterEdited(kVolumeParameter, v);
  };
  volumeSlider->onTouchBegan = [this] { engine->settings.beginGesture(kVolumeParameter); };
  volumeSlider->onTouchEnded = [this] { engine->settings.endGesture(kVolumeParameter); };
  bg->color = global.bgColor;
  orderButton->isToggle = true;

  // The preset browser and the settings panel are built and added to root on their first tap and
  // reused after that.
  presetsSection->onTap = [this] {
    if (presetModal == nullptr) {
      presetModal = new PresetModal(global, g, engine->getPresetManager());
      presetModal->nameState = [this](const std::string& name) { return nameLivePreset(name); };
      root->addChild(presetModal);
    }
    presetModal->show();
  };
  cog->onTap = [this] {
    if (settingsModal == nullptr) {
      settingsModal = new SettingsModal(global, g);
      root->addChild(settingsModal);
    }
    settingsModal->show();
  };
  midiIcon->onTap = [] {};
  holdClear->onHold = [this](bool on) {
    for (FXSlider* slider : sliders->sliders) slider->hold = on;
    storeShared(engine->settings.preset.holding, on);
    engine->stateEdited();
  };
  // Hold is read from the first slider before the reset and the button's selection is set back to
  // it, so clearing keeps the hold state showing. With no sliders, hold counts as off.
  holdClear->onClear = [this] {
    const bool holding = !sliders->sliders.empty() && sliders->sliders.front()->hold;
    resetSceneSliders();
    holdClear->selected = holding ? kHoldCell : -1;
  };
  xyButton->onRelease = [this] { enterXYScene(); };
  // Closing the pad makes the grid cell nearest the XY position both the selector's cell and the
  // engine's scene.
  xyModal->modalDone = [this] {
    const int s = nearestSceneCell();
    sceneSelector->selected = s;
    setEngineScene(s);
  };
  // At most 16 entries are kept; a shorter order leaves the rest 0.
  sliders->orderChanged = [this](const std::vector<int>& order) {
    std::array<int, 16> copy{};
    for (size_t i = 0; i < copy.size() && i < order.size(); ++i) copy[i] = order[i];
    handOverOrder(copy);
    engine->stateEdited();
  };
  // The last editor made gets the engine's direct call; every editor follows
  // the engine's serials at its update (followEngine).
  seenSceneSerial = engine->sceneSerial();
  seenPresetSerial = engine->presetSerial();
  // Assigning replaces any earlier editor's binding on the same engine.
  engine->presetLoaded = PresetListener{this};
  // The engine is told first, then the host, as parameter 18 with the cell number as value.
  sceneSelector->onChange = [this](int s) {
    setEngineScene(s);
    global.parameterEdited(kSceneParameter, static_cast<float>(s));
  };
  orderButton->onToggle = [this](bool on) { sliders->grid->setReordering(on); };
}

// The engine is marked edited only when the name changes; the old name goes back to the caller
// either way.
std::string TarvoFXApp::nameLivePreset(const std::string& name) {
  std::string previous = engine->renamePreset(name);
  if (name != previous) engine->stateEdited();
  return previous;
}

void TarvoFXApp::handOverOrder(const std::array<int, 16>& order) {
  // While the audio thread may still be reading the previous order, this
  // one waits for the next frame (update), and the last order made wins.
  orderQueued = !engine->handOverOrder(order);
  if (orderQueued) queuedOrder = order;
}

// target<PresetListener>() gives null when the function is empty or holds another type, so only
// this editor's own binding is cleared.
void TarvoFXApp::unbindPresetListener() {
  const PresetListener* bound = engine->presetLoaded.target<PresetListener>();
  if (bound != nullptr && bound->app == this) engine->presetLoaded = nullptr;
}

// Preset news is handled first, so a scene change whose serial also moved can then override the
// preset's scene. Each serial is stored before acting, so each change is shown once.
void TarvoFXApp::followEngine() {
  const std::uint32_t presets = engine->presetSerial();
  if (presets != seenPresetSerial) {
    seenPresetSerial = presets;
    const TFXPreset state = engine->snapshot();
    std::array<int, 16> order{};
    std::copy(state.order, state.order + 16, order.begin());
    onPresetLoaded(order, state.name, state.holding, state.currScene);
  }
  const std::uint32_t scenes = engine->sceneSerial();
  if (scenes == seenSceneSerial) return;
  seenSceneSerial = scenes;
  const int scene = engine->playingScene();
  // Scenes outside 0 to kNumScenes - 1 leave the selector as it is.
  if (scene >= 0 && scene < TFXPreset::kNumScenes) sceneSelector->selected = scene;
}

void TarvoFXApp::update() {
  followEngine();
  // Retries a queued order once the engine no longer holds one waiting; a refusal queues it again.
  if (orderQueued && !engine->orderWaiting()) {
    handOverOrder(queuedOrder);
  }
}

// The XY scene starts as a copy of the playing scene's volume and effect values. If the selector
// had a cell p, the pad's point goes to that cell's centre with p fully weighted: with 4 columns
// and 2 rows, p = 5 is column 1, row 1, at (0.375, 0.75). placed and placedScene let
// nearestSceneCell return p if the point has not moved.
void TarvoFXApp::enterXYScene() {
  TFXPreset& live = engine->settings.preset;
  const int p = sceneSelector->selected;
  const int current = std::clamp(live.sceneNow(), 0, TFXPreset::kXYScene);
  TFXScene& mix = live.scenes[TFXPreset::kXYScene];
  const TFXScene& from = live.scenes[current];
  storeShared(mix.volume, loadShared(from.volume));
  for (int i = 0; i < TFXPreset::kNumEffects; ++i)
    storeShared(mix.values[i], loadShared(from.values[i]));
  sceneSelector->selected = -1;
  setEngineScene(TFXPreset::kXYScene);
  if (xyModal->getParent() == nullptr) root->addChild(xyModal);
  xyModal->show();
  if (p >= 0 && p <= 7) {
    const int columns = std::max(1, xyModal->fader->columns);
    const int rows = std::max(1, xyModal->fader->rows);
    const int column = p % columns;
    const int row = p / columns;
    const glm::vec2 cell((static_cast<float>(column) + 0.5f) / static_cast<float>(columns),
                         (static_cast<float>(row) + 0.5f) / static_cast<float>(rows));
    storeShared(live.x, cell.x);
    storeShared(live.y, cell.y);
    std::vector<float> weights(16, 0.0f);
    weights[static_cast<size_t>(p)] = 1.0f;
    storeShared(live.xyDirty, true);
    live.updateXYScene(weights);
    xyModal->fader->placed = cell;
    xyModal->fader->placedScene = p;
  } else {
    // Entered from no cell, as when already in the XY scene, so there is no cell to return to.
    xyModal->fader->placedScene = -1;
  }
}

// Subtracting half a cell and rounding picks the cell that holds the point. With 4 columns and 2
// rows, point (0.6, 0.2) gives column round(1.9) = 2 and row round(-0.1) = 0, which is cell 2. The
// clamp keeps edge points inside the grid, so x = 1 gives column 3, not 4.
int TarvoFXApp::nearestSceneCell() const {
  const TFXPreset& live = engine->settings.preset;
  // Closed without a move: the scene it was opened on, whatever the grid.
  const TFXFader& pad = *xyModal->fader;
  const glm::vec2 now(loadShared(live.x), loadShared(live.y));
  if (pad.placedScene >= 0 && pad.placed == now) return pad.placedScene;
  const int columns = xyModal->fader->columns;
  const int rows = xyModal->fader->rows;
  const float x = std::clamp(now.x, 0.01f, 0.99f);
  const float y = std::clamp(now.y, 0.01f, 0.99f);
  const float column = std::round((x - 0.5f / static_cast<float>(columns)) * columns);
  const float row = std::round((y - 0.5f / static_cast<float>(rows)) * rows);
  return static_cast<int>(row * static_cast<float>(columns) + column);
}

// Puts each slider's value in the playing scene back to its rest value and reports each one to the
// host under the slider's index.
void TarvoFXApp::resetSceneSliders() {
  TFXPreset& live = engine->settings.preset;
  TFXScene& scene = live.scenes[std::clamp(live.sceneNow(), 0, TFXPreset::kXYScene)];
  for (FXSlider* slider : sliders->sliders) {
    const float rest = slider->restValue();
    storeShared(scene.values[slider->index], rest);
    global.parameterEdited(static_cast<unsigned>(slider->index), rest);
  }
}

#ifdef TARVO_STANDALONE
// The keyboard feeds note messages through midiQueue to the synth in audioOut, and the two toggles
// set the flags the audio thread reads.
void TarvoFXApp::bindStandaloneWidgets() {
  keyboard = new ChromaticKeyboard(g);
  micButton = new TFXButton(global, g, "ENABLE MIC");
  demoButton = new TFXButton(global, g, "DEMO SONG");
  auto note = [this](int status, int key, int value) {
    MidiMessage message;
    message.status = status;
    message.channel = 1;
    message.note = key + 48;
    message.value = value;
    midiQueue.enqueue(std::move(message));
  };
  // 0x90 and 0x80 are MIDI note-on and note-off; key 0 plays note 48.
  keyboard->noteOn = [note](int key) { note(0x90, key, 100); };
  keyboard->noteOff = [note](int key) { note(0x80, key, 0); };
  micButton->isToggle = true;
  // Turning the mic off takes effect at once. Turning it on waits for confirmation, and a cancel
  // turns the button back off and marks it for redraw.
  micButton->onToggle = [this](bool on) {
    if (!on) {
      micOn = false;
      return;
    }
    dialogs.confirm(
        "TarvoFX", "are you sure you want to enable the mic? It might cause feedback...",
        [this] { micOn = true; },
        [this] {
          micButton->on = false;
          micButton->dirty = true;
        });
  };
  demoButton->isToggle = true;
  demoButton->onToggle = [this](bool on) { demoOn = on; };
  root->addChildren({keyboard, micButton, demoButton});
}
#endif
