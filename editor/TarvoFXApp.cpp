/*
 * Builds the editor's widgets over a TarvoFXEngine and keeps them in step with it. The constructor
 * only stores the engine. setup creates the widgets, wires them through bindCallbacks, hangs them
 * under bg and root, lays them out and asks the engine for its preset, which arrives through
 * onPresetLoaded. Resizes re-run the layout on the main thread.
 */
#include "editor/TarvoFXApp.h"

#include "editor/browser/OrvaneLogo.h"
#include "editor/panels/FXSlider.h"
#include "editor/panels/FXSliderSection.h"
#include "editor/panels/SliderGrid.h"
#include "editor/panels/XFaderModal.h"
#include "editor/widgets/Cog.h"
#include "editor/widgets/GridSegmented.h"
#include "editor/widgets/HoldClearButton.h"
#include "editor/widgets/MidiIcon.h"
#include "editor/widgets/PresetsSection.h"
#include "editor/widgets/TFXBG.h"
#include "editor/widgets/TFXButton.h"
#include "editor/widgets/TFXLabel.h"
#include "editor/widgets/TFXSlider.h"
#include "editor/widgets/TFXTitle.h"
#include "engine/TarvoFXEngine.h"
#include "framework/graphics/Graphics.h"
#include "framework/ui/RootLayer.h"

#ifdef TARVO_STANDALONE
#include "editor/browser/ChromaticKeyboard.h"
#endif

// engine is declared before engineRef, so engine.get() is read before the parameter is moved out.
// The raw pointer serves the calls, engineRef keeps the engine alive, and plugin hands the same
// engine to PluginEditor.
TarvoFXApp::TarvoFXApp(Graphics& g, std::shared_ptr<TarvoFXEngine> engine)
    : PluginEditor(g), engine(engine.get()), engineRef(std::move(engine)) {
  plugin = this->engine;
}

TarvoFXApp::~TarvoFXApp() {
  // The engine may outlive the editor (the extension's audio unit holds it):
  // its notification must not reach a destroyed editor, and another editor of
  // the same engine keeps its own binding.
  if (engine != nullptr) unbindPresetListener();
  // The XY modal joins the tree only on its first showing.
  if (xyModal != nullptr && xyModal->getParent() == nullptr) delete xyModal;
  xyModal = nullptr;
  // Widgets end their gestures on the engine as they go: the tree goes while
  // the engine and `global` are still alive.
  if (root != nullptr) root->clear();
}

void TarvoFXApp::setup() {
  // global comes first because the widgets built below take it. The standalone build has no host
  // to tell, so parameter edits go nowhere there.
  global.init(g, this);
#ifdef TARVO_STANDALONE
  global.parameterEdited = [](unsigned, float) {};
#else
  global.parameterEdited = [this](unsigned index, float value) { engine->setParameterFromEditor(index, value); };
#endif

  bg = new TFXBG(global, g);
  title = new TFXTitle(g);
  // Cells 0 to 7, which onPresetLoaded selects by scene number.
  sceneSelector = new GridSegmented(global, g, {"A", "B", "C", "D", "E", "F", "G", "H"});
  sceneLabel = new TFXLabel(global, g, "SCENE");
  presetLabel = new TFXLabel(global, g, "PRESET");
  sliders = new FXSliderSection(global, g, engine->fx, engine->settings);
  presetsSection = new PresetsSection(global, g);
  holdClear = new HoldClearButton(global, g);
  xyButton = new TFXButton(global, g, "XY");
  orderButton = new TFXButton(global, g, "ORDER");
  volumeSlider = new TFXSlider(global, g, "VOLUME", -36, 6);
  cog = new Cog(g);
  midiIcon = new MidiIcon(g);
  // Built now so bindCallbacks can set modalDone, but added to root only when first shown.
  xyModal = new XFaderModal(global, g, engine->settings);
  logo = new OrvaneLogo(global, g);

  // Needs the widgets above to exist, as the callbacks are set on them and read them.
  bindCallbacks();

  bg->addChildren({sliders, sceneSelector, presetsSection, holdClear, xyButton, presetLabel,
                   sceneLabel, orderButton, volumeSlider});
  root->addChildren({title, bg, cog, midiIcon, logo});

#ifdef TARVO_STANDALONE
  bindStandaloneWidgets();
#endif

  // Layout runs before the preset is sent, so the widgets have their sizes when the preset's order
  // and selection reach them.
  doLayout();
  engine->sendPresetToUI();
}

void TarvoFXApp::resized() {
  mainThreadRunner.runOnMainThread(true, [this] { doLayout(); });
}

void TarvoFXApp::setEngineScene(int scene) {
  engine->selectScene(scene);
}

// Holding selects cell 1 of the hold-clear button; -1 selects none. Scenes up to 7 pick a selector
// cell. Anything above goes to the XY scene, which copies the playing scene into the mix and opens
// the pad.
void TarvoFXApp::onPresetLoaded(const std::array<int, 16>& order, const std::string& name,
                                bool holding, int scene) {
  sliders->grid->setOrder(std::vector<int>(order.begin(), order.end()));
  holdClear->selected = holding ? 1 : -1;
  if (global.presetNameChanged) global.presetNameChanged(name);
  for (FXSlider* slider : sliders->sliders) slider->hold = holding;
  if (scene <= 7) {
    sceneSelector->selected = scene;
  } else {
    enterXYScene();
  }
}

#ifndef TARVO_STANDALONE
// Clears to the background colour at 70% of each colour channel, alpha unchanged.
void TarvoFXApp::draw() {
  const glm::vec4& c = global.bgColor;
  g.clear(glm::vec4(c.r * 0.7f, c.g * 0.7f, c.b * 0.7f, c.a));
}
#endif
