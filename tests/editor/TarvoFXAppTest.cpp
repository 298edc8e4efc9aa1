#include "editor/TarvoFXApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "editor/browser/ChromaticKeyboard.h"
#include "editor/browser/OrvaneLogo.h"
#include "editor/panels/FXSlider.h"
#include "editor/panels/FXSliderSection.h"
#include "editor/panels/SliderGrid.h"
#include "editor/panels/TFXFader.h"
#include "editor/panels/XFaderModal.h"
#include "editor/widgets/Cog.h"
#include "editor/widgets/GridSegmented.h"
#include "editor/widgets/HoldClearButton.h"
#include "editor/widgets/PresetsSection.h"
#include "editor/widgets/TFXBG.h"
#include "editor/widgets/TFXButton.h"
#include "editor/widgets/TFXLabel.h"
#include "editor/widgets/TFXSlider.h"
#include "editor/widgets/TFXTitle.h"
#include "editor/widgets/WidgetTest.h"
#include "engine/TarvoFXEngine.h"
#include "framework/ui/RootLayer.h"
#include "editor/browser/PresetModal.h"
#include "editor/browser/SettingsModal.h"
#include "support/ReadOnlyFolder.h"
#include "support/ScriptedAlertPresenter.h"
#include "support/StreamCapture.h"
#include "support/TempDocumentsFolder.h"
#include "editor/panels/Underlay.h"
#include "editor/widgets/Segmented.h"
#include "framework/core/Files.h"
#include "framework/core/PresetManager.h"
#include "framework/ui/ScrollingList.h"

#include <fstream>
#include <random>
#include <sstream>

using testsupport::LogCapture;

namespace {

// The position of a layer's centre on the surface.
glm::vec2 centreOnSurface(Layer* layer) {
  glm::vec2 p(layer->width / 2, layer->height / 2);
  for (Layer* l = layer; l != nullptr; l = l->getParent()) p += glm::vec2(l->x, l->y);
  return p;
}

// A layer's rectangle on the surface.
Rectf onSurface(Layer* layer) {
  Rectf r(layer->x, layer->y, layer->width, layer->height);
  for (Layer* l = layer->getParent(); l != nullptr; l = l->getParent()) {
    r.x += l->x;
    r.y += l->y;
  }
  return r;
}

bool insideParent(Layer* layer) {
  Layer* parent = layer->getParent();
  const float slack = 1.0f;
  return layer->width > 0 && layer->height > 0 && layer->x >= -slack && layer->y >= -slack &&
         layer->x + layer->width <= parent->width + slack &&
         layer->y + layer->height <= parent->height + slack;
}

class TarvoFXAppTest : public testsupport::GLTest {
 protected:
  void start(int w, int h) {
    resize(w, h);
    LogCapture quiet;
    app = std::make_unique<TarvoFXApp>(g, engine);
    app->setup();
  }
  void TearDown() override {
    LogCapture quiet;
    app.reset();
  }
  void frame(const std::string& artifact = "") {
    // As the frame loop: update, then the app's drawing under the tree's.
    for (int i = 0; i < 30; ++i) {
      app->update();
      app->root->_update();
    }
    app->draw();
    app->root->_draw();
    pixels(artifact);
  }

  // A tap at a point of the surface, as the platform view delivers it.
  void tapAt(glm::vec2 p, int id = 5) {
    app->root->_touchDown(p.x, p.y, id);
    app->root->_touchUp(p.x, p.y, id);
  }
  void tap(Layer* layer) { tapAt(centreOnSurface(layer)); }
  // Opens the preset browser on the user presets and selects `name`.
  PresetModal* browseUserPreset(const std::string& name) {
    tap(app->presetsSection);
    PresetModal* browser = app->presetModal;
    Segmented& selector = *browser->selector;
    const Rectf s = onSurface(&selector);
    tapAt({s.x + s.width * 0.75f, s.y + s.height / 2});
    ScrollingList& list = *browser->list;
    int row = 0;
    while (row < int(list.items.size()) && list.items[size_t(row)]->text != name) ++row;
    const Rectf l = onSurface(&list);
    tapAt({l.x + 40, l.y + list.content->y + (row + 0.5f) * list.itemHeight});
    return browser;
  }
  std::string userPresetPath(const std::string& name) {
    return engine->getPresetManager()->getUserPresetDir() + "/" + name + ".tarvofxpreset";
  }
  void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  std::vector<std::uint8_t> namedDocument(const std::string& name, float amount) {
    TFXPreset p(name);
    for (int k = 0; k < 8; ++k)
      for (float& v : p.scenes[k].values) v = amount;
    std::vector<std::uint8_t> bytes;
    p.serialize(bytes);
    return bytes;
  }

  testsupport::ScopedEnvironmentVariable dataDir{"TARVOFX_DATA_DIR",
                                                 std::string(TARVO_BINARY_DIR) + "/data"};
  testsupport::TempDocumentsFolder documents;
  std::shared_ptr<TarvoFXEngine> engine = std::make_shared<TarvoFXEngine>();
  std::unique_ptr<TarvoFXApp> app;
  TFXPreset& live() { return engine->settings.preset; }
};

}  // namespace

TEST_F(TarvoFXAppTest, WideWindowBuildsAndDrawsTheEditor) {
  start(1638, 1228);
  const float P = static_cast<float>(app->global.padding);
  // a = 1.334: the root keeps the 1024 x 335 shape inside the padding.
  EXPECT_NEAR(app->root->x, 2 * P, 1e-3);
  EXPECT_NEAR(app->root->width, 1638 - 4 * P, 1e-3);
  EXPECT_NEAR(app->root->height, (1638 - 4 * P) * 335 / 1024, 1e-2);
  EXPECT_NEAR(app->root->y, 1228 / 2.0f - app->root->height / 2, 1e-2);
  // R = 3.06 > 2.77: the panel is centred with the fixed 2.2865672 shape.
  EXPECT_NEAR(app->bg->height, app->root->height, 1e-3);
  EXPECT_NEAR(app->bg->width, app->root->height * 2.2865672f, 1e-2);
  EXPECT_TRUE(app->sceneLabel->visible);
  EXPECT_EQ(app->sceneSelector->rows, 4);  // cr = 2.29
  EXPECT_EQ(app->sceneSelector->columns, 2);
  EXPECT_EQ(app->holdClear->rows, 2);
  for (Layer* layer : std::vector<Layer*>{app->sliders, app->sceneSelector, app->presetsSection,
                                          app->holdClear, app->xyButton, app->orderButton,
                                          app->volumeSlider, app->presetLabel}) {
    EXPECT_TRUE(insideParent(layer)) << layer->name;
  }
  // Wide tree: presets column, sliders, volume column from left to right.
  EXPECT_LT(app->presetsSection->x, app->sliders->x);
  EXPECT_LT(app->sliders->x, app->volumeSlider->x);
  // The keyboard spans the surface below the root.
  EXPECT_NEAR(app->keyboard->width, 1638, 1e-3);
  EXPECT_NEAR(app->root->y + app->keyboard->y + app->keyboard->height, 1228, 1e-2);

  frame("TarvoFXApp_wide");
  testsupport::GLSurface& s = pixels();
  // Outside the root: the window colour 0x1D1E1F.
  EXPECT_TRUE(testsupport::nearColour(s.at(2, 2), testsupport::rgba(0x1D / 255.0f, 0x1E / 255.0f,
                                                                     0x1F / 255.0f)));
  // The panel differs from the window colour around it.
  const glm::vec2 inPanel = centreOnSurface(app->bg);
  EXPECT_GT(testsupport::channelDistance(s.at(int(app->root->x + app->bg->x + 3),
                                               int(inPanel.y)),
                                          s.at(2, 2)),
            3);
}

TEST_F(TarvoFXAppTest, TallWindowUsesTheNarrowTree) {
  start(768, 1366);
  const float P = static_cast<float>(app->global.padding);
  // a = 0.56: the root is 1.4 times as tall as wide.
  EXPECT_NEAR(app->root->height, (768 - 4 * P) * 1.4f, 1e-2);
  EXPECT_FALSE(app->sceneLabel->visible);
  EXPECT_EQ(app->sceneSelector->rows, 2);
  EXPECT_EQ(app->sceneSelector->columns, 4);
  EXPECT_EQ(app->holdClear->rows, 1);
  EXPECT_EQ(app->holdClear->columns, 2);
  // Narrow tree: the sliders sit below the preset name.
  EXPECT_GT(app->sliders->y, app->presetsSection->y);
  for (Layer* layer : std::vector<Layer*>{app->sliders, app->sceneSelector, app->presetsSection,
                                          app->holdClear, app->xyButton, app->orderButton}) {
    EXPECT_TRUE(insideParent(layer)) << layer->name;
  }
  frame("TarvoFXApp_tall");
}

TEST_F(TarvoFXAppTest, KeyboardBandFollowsTheWindowShape) {
  struct Case {
    int w, h;
    bool half;  // a in (0.65, 1.4]: half the band below the root
  };
  for (const Case c : {Case{1000, 1000, true}, Case{1500, 1000, false}}) {
    start(c.w, c.h);
    const float P = static_cast<float>(app->global.padding);
    const float rem = c.h - (app->root->y + app->root->height);
    EXPECT_NEAR(app->keyboard->height, c.half ? rem * 0.5f : rem - P, 1e-2) << c.w;
    EXPECT_EQ(app->keyboard->numOctaves, 2);
    // The mic button is to the right of the demo button, P apart.
    EXPECT_NEAR(app->micButton->x, app->demoButton->x + app->demoButton->width + P, 1e-3);
    EXPECT_FLOAT_EQ(app->micButton->y, app->demoButton->y);
  }
}

TEST_F(TarvoFXAppTest, ResizeOnTheMainThreadLaysOutAtOnce) {
  start(1638, 1228);
  app->mainThreadRunner.pollMainThreadQueue();  // as the frame loop does
  resize(768, 1366);
  app->resized();
  EXPECT_FALSE(app->sceneLabel->visible);
  EXPECT_EQ(app->sceneSelector->columns, 4);
}

TEST_F(TarvoFXAppTest, EffectSliderTouchReachesTheEngine) {
  start(1638, 1228);
  engine->isRunning = [] { return false; };
  FXSlider* slider = app->sliders->sliders[3];
  ASSERT_GT(slider->height, 0);
  const glm::vec2 c = centreOnSurface(slider);
  const int scene = live().currScene;
  live().scenes[scene].values[3] = 0;
  ASSERT_TRUE(app->root->_touchDown(c.x, c.y, 1));
  ASSERT_EQ(g.focusedLayers[1], slider) << g.focusedLayers[1]->name;
  // Up to the top: full amount.
  app->root->_touchMoved(c.x, c.y - slider->height, 1);
  EXPECT_NEAR(live().scenes[scene].values[3], 1.0f, 1e-3);
  // Without hold the amount springs back on release; with hold it stays.
  app->root->_touchUp(c.x, c.y - slider->height, 1);
  EXPECT_NEAR(live().scenes[scene].values[3], slider->restValue(), 1e-6);
  app->holdClear->onHold(true);
  ASSERT_TRUE(app->root->_touchDown(c.x, c.y, 2));
  app->root->_touchMoved(c.x, c.y - slider->height, 2);
  app->root->_touchUp(c.x, c.y - slider->height, 2);
  EXPECT_NEAR(live().scenes[scene].values[3], 1.0f, 1e-3);
}

TEST_F(TarvoFXAppTest, VolumeSliderEditsTheCurrentScene) {
  start(1638, 1228);
  live().currScene = 2;
  app->volumeSlider->setValue(0.25f);
  EXPECT_FLOAT_EQ(live().scenes[2].volume, 0.25f);
  EXPECT_FLOAT_EQ(app->volumeSlider->getValue(), 0.25f);
  app->volumeSlider->onTouchBegan();
  EXPECT_TRUE(engine->params[19]->touched.load());
  app->volumeSlider->onTouchEnded();
  EXPECT_FALSE(engine->params[19]->touched.load());
}

TEST_F(TarvoFXAppTest, SceneChoiceGoesThroughTheEngine) {
  start(1638, 1228);
  engine->isRunning = [] { return true; };
  const int before = live().currScene;
  app->sceneSelector->onChange(2);
  EXPECT_EQ(live().currScene, before) << "the audio thread takes it up";
  engine->adoptPending();
  EXPECT_EQ(live().currScene, 2);
  engine->isRunning = [] { return false; };
  app->sceneSelector->onChange(5);
  EXPECT_EQ(live().currScene, 5);
  // The engine's own scene changes highlight the cell at the next update (the
  // host may write them on the audio thread); the XY scene does not.
  engine->setParameter(18, 4.0f);
  app->update();
  EXPECT_EQ(app->sceneSelector->selected, 4);
  engine->setParameter(16, 0.3f);
  FloatBuffer in(128), out(128);
  engine->process(in, out, 2);
  ASSERT_EQ(live().currScene, 8);
  app->update();
  EXPECT_EQ(app->sceneSelector->selected, 4);
}

TEST_F(TarvoFXAppTest, HoldAndClear) {
  start(1638, 1228);
  live().currScene = 1;
  app->holdClear->onHold(true);
  EXPECT_TRUE(live().holding);
  for (FXSlider* s : app->sliders->sliders) EXPECT_TRUE(s->hold);
  for (float& v : live().scenes[1].values) v = 0.8f;
  app->holdClear->onClear();
  EXPECT_EQ(app->holdClear->selected, 1);  // HOLD stays highlighted
  int bipolar = 0;
  for (FXSlider* s : app->sliders->sliders) {
    EXPECT_FLOAT_EQ(live().scenes[1].values[s->index], s->bipolar ? 0.5f : 0.0f);
    bipolar += s->bipolar;
  }
  EXPECT_EQ(bipolar, 3);  // the three bipolar effects rest in the middle
  for (float v : live().scenes[0].values) EXPECT_NE(v, 0.8f);  // other scenes untouched

  app->holdClear->onHold(false);
  EXPECT_FALSE(live().holding);
  app->holdClear->onClear();
  EXPECT_EQ(app->holdClear->selected, -1);
}

TEST_F(TarvoFXAppTest, XYSceneStartsOnTheCurrentSceneCell) {
  start(1638, 1228);
  engine->isRunning = [] { return false; };
  app->sceneSelector->onChange(1);  // scene B
  app->sceneSelector->selected = 1;
  for (int i = 0; i < 16; ++i) live().scenes[1].values[i] = 0.05f * i;
  live().scenes[1].volume = 0.6f;
  app->xyButton->onRelease();
  EXPECT_EQ(live().currScene, 8);
  EXPECT_EQ(app->sceneSelector->selected, -1);
  EXPECT_EQ(app->xyModal->getParent(), app->root);
  const int C = app->xyModal->fader->columns;
  const int R = app->xyModal->fader->rows;
  ASSERT_EQ(C * R, 8);
  // B is cell 1: column 1 % C, row 1 / C.
  EXPECT_FLOAT_EQ(live().x, (1 % C + 0.5f) / C);
  EXPECT_FLOAT_EQ(live().y, (1 / C + 0.5f) / R);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(live().scenes[8].values[i], 0.05f * i, 1e-6) << i;
  EXPECT_NEAR(live().scenes[8].volume, 0.6f, 1e-6);

  // Closing the pad in the far corner picks the last scene.
  live().x = 0.99f;
  live().y = 0.99f;
  app->xyModal->modalDone();
  EXPECT_EQ(app->sceneSelector->selected, 7);
  EXPECT_EQ(live().currScene, 7);
}

TEST_F(TarvoFXAppTest, NearestSceneCellOnAFourByTwoGrid) {
  start(1638, 1228);
  app->xyModal->fader->columns = 4;
  app->xyModal->fader->rows = 2;
  struct Case {
    float x, y;
    int cell;
  };
  for (const Case c : {Case{0.99f, 0.99f, 7}, Case{0, 0, 0}, Case{0.3f, 0.2f, 1},
                       Case{0.5f, 0.75f, 6}, Case{-3, 5, 4}}) {
    live().x = c.x;
    live().y = c.y;
    EXPECT_EQ(app->nearestSceneCell(), c.cell) << c.x << ", " << c.y;
  }
}

TEST_F(TarvoFXAppTest, PresetLoadIsShownByTheWidgets) {
  start(1638, 1228);
  engine->isRunning = [] { return false; };
  TFXPreset other;
  other.name = "Loaded";
  other.holding = true;
  other.currScene = 3;
  const int order[16] = {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
  std::copy(order, order + 16, other.order);
  std::vector<std::uint8_t> bytes;
  other.serialize(bytes);
  engine->deserialize(bytes);
  EXPECT_EQ(app->sceneSelector->selected, 3);
  EXPECT_EQ(app->holdClear->selected, 1);
  EXPECT_EQ(app->presetsSection->presetName, "Loaded");
  for (FXSlider* s : app->sliders->sliders) EXPECT_TRUE(s->hold);
  EXPECT_EQ(app->sliders->grid->getSlots(), std::vector<int>(order, order + 16));

  // A preset in the XY scene opens the pad.
  other.currScene = 8;
  other.holding = false;
  bytes.clear();
  other.serialize(bytes);
  engine->deserialize(bytes);
  EXPECT_EQ(app->xyModal->getParent(), app->root);
  EXPECT_EQ(app->sceneSelector->selected, -1);
  EXPECT_EQ(app->holdClear->selected, -1);
  // A second one while the XY scene is current leaves the pad and the mix.
  live().x = 0.3f;
  live().y = 0.7f;
  live().scenes[8].values[5] = 0.42f;
  live().xyDirty = false;
  engine->presetLoaded({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, "XY", false, 8);
  EXPECT_FLOAT_EQ(live().x, 0.3f);
  EXPECT_FLOAT_EQ(live().y, 0.7f);
  EXPECT_FLOAT_EQ(live().scenes[8].values[5], 0.42f);
  EXPECT_FALSE(live().xyDirty);
}

TEST_F(TarvoFXAppTest, ResizeBeforeSetupWaitsForSetup) {
  resize(800, 600);
  LogCapture quiet;
  app = std::make_unique<TarvoFXApp>(g, engine);
  app->mainThreadRunner.pollMainThreadQueue();
  app->resized();  // nothing built yet: no layout, no crash
  app->setup();
  EXPECT_GT(app->bg->width, 0);
}

TEST_F(TarvoFXAppTest, OrderHandOverWaitsForTheAudioThread) {
  start(1638, 1228);
  std::vector<int> first(16), second(16);
  for (int i = 0; i < 16; ++i) {
    first[i] = 15 - i;
    second[i] = (i + 1) % 16;
  }
  auto handedOver = [&] {
    const TFXPreset state = engine->snapshot();
    return std::vector<int>(state.order, state.order + 16);
  };
  auto playing = [&] { return std::vector<int>(live().order, live().order + 16); };
  app->sliders->orderChanged(first);
  EXPECT_TRUE(engine->orderWaiting());
  EXPECT_EQ(handedOver(), first);
  // Not yet adopted: the order waits instead of rewriting the one being read.
  app->sliders->orderChanged(second);
  EXPECT_EQ(handedOver(), first);
  app->update();  // a frame while it still waits changes nothing
  EXPECT_EQ(handedOver(), first);
  engine->adoptPending();  // the audio thread takes it up
  EXPECT_EQ(playing(), first);
  app->update();
  EXPECT_TRUE(engine->orderWaiting());
  EXPECT_EQ(handedOver(), second);
  engine->adoptPending();
  EXPECT_EQ(playing(), second);
  app->update();  // nothing left waiting
  EXPECT_FALSE(engine->orderWaiting());
}

TEST_F(TarvoFXAppTest, KeyboardNotesAndOrderToggle) {
  start(1638, 1228);
  app->keyboard->noteOn(0);
  app->keyboard->noteOff(0);
  MidiMessage m;
  ASSERT_TRUE(app->midiQueue.try_dequeue(m));
  EXPECT_EQ(m.status, 0x90);
  EXPECT_EQ(m.channel, 1);
  EXPECT_EQ(m.note, 48);
  EXPECT_EQ(m.value, 100);
  ASSERT_TRUE(app->midiQueue.try_dequeue(m));
  EXPECT_EQ(m.status, 0x80);
  EXPECT_EQ(m.note, 48);
  EXPECT_EQ(m.value, 0);
  EXPECT_TRUE(app->orderButton->isToggle);
  app->orderButton->onToggle(true);
  EXPECT_TRUE(app->sliders->grid->isReordering());
  // Keys change nothing.
  app->keyDown(32);
  app->keyUp(32);
}

TEST_F(TarvoFXAppTest, MicrophoneNeedsConfirmation) {
  start(1638, 1228);
  testsupport::ScriptedAlertPresenter alerts;
  app->viewController = &alerts;
  app->micButton->on = true;
  app->micButton->onToggle(true);
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown[0].title, "TarvoFX");
  EXPECT_EQ(alerts.shown[0].message,
            "are you sure you want to enable the mic? It might cause feedback...");
  EXPECT_FALSE(app->micOn.load());
  alerts.tap("Cancel");
  EXPECT_FALSE(app->micOn.load());
  EXPECT_FALSE(app->micButton->on);

  app->micButton->on = true;
  app->micButton->onToggle(true);
  alerts.tap("Ok");
  EXPECT_TRUE(app->micOn.load());
  app->micButton->onToggle(false);  // off at once, no question
  EXPECT_FALSE(app->micOn.load());
  EXPECT_TRUE(alerts.shown.empty());
  app->demoButton->onToggle(true);
  EXPECT_TRUE(app->demoOn.load());
  app->viewController = nullptr;
}

TEST_F(TarvoFXAppTest, ModalsAreMadeOnceAtFirstOpening) {
  start(1638, 1228);
  EXPECT_EQ(app->presetModal, nullptr);
  EXPECT_EQ(app->settingsModal, nullptr);
  app->presetsSection->onTap();
  PresetModal* presets = app->presetModal;
  ASSERT_NE(presets, nullptr);
  EXPECT_EQ(presets->getParent(), app->root);
  app->presetsSection->onTap();
  EXPECT_EQ(app->presetModal, presets);
  app->cog->onTap();
  SettingsModal* settings = app->settingsModal;
  ASSERT_NE(settings, nullptr);
  app->cog->onTap();
  EXPECT_EQ(app->settingsModal, settings);
  int count = 0;
  for (Layer* child : app->root->children) count += child == settings;
  EXPECT_EQ(count, 1);
}

TEST_F(TarvoFXAppTest, EngineOutlivingTheEditorReportsToNobody) {
  start(1638, 1228);
  {
    LogCapture quiet;
    app.reset();
  }
  EXPECT_FALSE(engine->presetLoaded);
  engine->sendPresetToUI();  // no editor to reach: must not crash
  engine->setParameter(18, 3.0f);
}

TEST_F(TarvoFXAppTest, NoticeAboveTheRootFollowsTheWindowShape) {
  struct Case {
    int w, h;
    int lines;
    float lift;  // in paddings, for a single line
  };
  for (const Case c : {Case{1024, 2048, 2, 0}, Case{1500, 1024, 1, 0}, Case{2100, 1000, 1, 1}}) {
    start(c.w, c.h);
    app->draw();  // the app's own drawing only: window, root and notice
    testsupport::GLSurface& s = pixels(c.w == 1024 ? "TarvoFXApp_notice_tall" : "");
    const float P = static_cast<float>(app->global.padding);
    // Bands of rows holding light text pixels above the root.
    std::vector<std::pair<int, int>> bands;
    bool in = false;
    for (int y = 0; y < int(app->root->y); ++y) {
      bool text = false;
      for (int x = 0; x < c.w && !text; ++x) text = s.at(x, y).r > 120;
      if (text && !in) bands.push_back({y, y});
      if (text) bands.back().second = y;
      in = text;
    }
    ASSERT_EQ(int(bands.size()), c.lines) << c.w << " x " << c.h;
    const auto& last = bands.back();
    const float centre = (last.first + last.second) / 2.0f;
    EXPECT_NEAR(centre, app->root->y * 0.5f - c.lift * P, 0.25f * P) << c.w << " x " << c.h;
    if (c.lines == 2) {
      const float first = (bands[0].first + bands[0].second) / 2.0f;
      EXPECT_NEAR(centre - first, 2 * P, 0.25f * P);
    }
  }
}

// NEW writes a document named as the user typed, not as the preset loaded
// before; the engine's state and the preset field take that name.
TEST_F(TarvoFXAppTest, NewPresetIsNamedAsTyped) {
  start(1638, 1228);
  engine->isRunning = [] { return false; };
  testsupport::ScriptedAlertPresenter alerts;
  app->viewController = &alerts;
  auto space = namedDocument("Space", 0.3f);
  engine->deserialize(space);
  ASSERT_EQ(app->presetsSection->presetName, "Space");
  tap(app->presetsSection);
  ASSERT_TRUE(app->presetModal->visible);
  tap(app->presetModal->newButton);
  {
    LogCapture quiet;
    alerts.tapTyping("Ok", "My Preset");
  }
  std::vector<std::uint8_t> saved;
  ASSERT_TRUE(readFile(userPresetPath("My Preset"), saved));
  TFXPreset read("");
  ASSERT_TRUE(read.deserialize(saved));
  EXPECT_EQ(read.name, "My Preset");
  EXPECT_EQ(read.scenes[0].values[0], 0.3f);
  EXPECT_EQ(app->presetsSection->presetName, "My Preset");
  EXPECT_EQ(engine->settings.preset.name, "My Preset");
  app->viewController = nullptr;
}

// A damaged user preset (cut short, random bytes, a member of the wrong
// type, empty) is refused: the browser says so and stays open, the preset field
// keeps the preset really playing, and the sound is unchanged.
TEST_F(TarvoFXAppTest, DamagedUserPresetsAreRefusedAndTold) {
  const auto other = namedDocument("Other", 0.75f);
  std::string wrongType(other.begin(), other.end());
  wrongType.replace(wrongType.find("\"holding\":false"), 15, "\"holding\":\"no\"");
  std::vector<std::uint8_t> random(400);
  std::mt19937 rng(3);
  for (auto& b : random) b = static_cast<std::uint8_t>(rng());
  const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> damaged = {
      {"cut short", std::vector<std::uint8_t>(other.begin(), other.begin() + other.size() / 2)},
      {"random bytes", random},
      {"wrong types", std::vector<std::uint8_t>(wrongType.begin(), wrongType.end())},
      {"empty", {}},
  };
  for (bool running : {false, true}) {
    start(1638, 1228);
    engine->isRunning = [running] { return running; };
    ASSERT_TRUE(engine->getPresetManager()->ensureUserPresetDir());
    writeFile(userPresetPath("Playing"), namedDocument("Playing", 0.25f));
    for (const auto& [name, bytes] : damaged) writeFile(userPresetPath(name), bytes);
    {
      LogCapture quiet;
      PresetModal* browser = browseUserPreset("Playing");
      tap(browser->loadButton);
      ASSERT_FALSE(browser->visible);
    }
    ASSERT_EQ(app->presetsSection->presetName, "Playing");
    std::vector<std::uint8_t> before;
    engine->serialize(before);
    for (const auto& [name, bytes] : damaged) {
      LogCapture quiet;
      testsupport::StreamCapture out(1);
      PresetModal* browser = browseUserPreset(name);
      ASSERT_EQ(browser->list->getSelectedItem()->text, name);
      tap(browser->loadButton);
      EXPECT_TRUE(browser->visible) << name;
      EXPECT_EQ(browser->message,
                "\"" + name + "\" could not be loaded: its file is damaged (" + userPresetPath(name) + ")");
      EXPECT_EQ(app->presetsSection->presetName, "Playing") << name;
      std::vector<std::uint8_t> after;
      engine->serialize(after);
      EXPECT_EQ(after, before) << name;
      EXPECT_EQ(engine->getPresetManager()->getCurrentPresetName(), "Playing");
      if (running && name == "wrong types") frame("TarvoFXApp_damaged_preset");
      browser->close();
    }
    app.reset();
    engine = std::make_shared<TarvoFXEngine>();
  }
}

namespace {

struct Shape {
  int w, h;
};
// From 1:2 to 3:1, with the shapes people use.
const Shape kShapes[] = {{1280, 400}, {2560, 700}, {1200, 1600}, {800, 1600}, {1024, 768},
                         {768, 1024}, {1500, 500},  {1000, 2000}, {1920, 1080}, {1638, 1228}};

std::string shapeName(const Shape& s) { return std::to_string(s.w) + "x" + std::to_string(s.h); }

}  // namespace

// Every control lies inside the window at every shape, whether the editor
// was built for it or resized to it; the panel keeps a usable share of the
// window; the bands above and below the root hold the notice, the audio
// buttons and the keyboard.
TEST_F(TarvoFXAppTest, EveryWindowShapeKeepsTheWholeEditorInside) {
  for (bool resized : {false, true}) {
    for (const Shape& shape : kShapes) {
      SCOPED_TRACE(shapeName(shape) + (resized ? " resized" : " built"));
      if (resized) {
        start(1024, 768);
        frame();
        app->mainThreadRunner.pollMainThreadQueue();
        resize(shape.w, shape.h);
        app->resized();
      } else {
        start(shape.w, shape.h);
      }
      const float W = float(shape.w), H = float(shape.h);
      std::vector<Layer*> controls{app->sliders,      app->sceneSelector, app->presetsSection,
                                   app->holdClear,    app->xyButton,      app->orderButton,
                                   app->volumeSlider, app->presetLabel,   app->title,
                                   app->cog,          app->logo,          app->keyboard,
                                   app->micButton,    app->demoButton,    app->bg};
      if (app->sceneLabel->visible) controls.push_back(app->sceneLabel);
      for (Layer* layer : controls) {
        const Rectf r = onSurface(layer);
        EXPECT_GT(r.width, 1) << layer->name;
        EXPECT_GT(r.height, 1) << layer->name;
        EXPECT_GE(r.x, -1) << layer->name;
        EXPECT_GE(r.y, -1) << layer->name;
        EXPECT_LE(r.x + r.width, W + 1) << layer->name;
        EXPECT_LE(r.y + r.height, H + 1) << layer->name;
      }
      for (Layer* layer : app->bg->children) {
        if (layer->visible) {
          EXPECT_TRUE(insideParent(layer)) << layer->name;
        }
      }
      // The root follows the layout formulas where they fit the window; where
      // it had to shrink to fit, the panel is still no thin strip. The
      // keyboard is no sliver.
      const float P = float(app->global.padding);
      if (std::abs(app->root->width - (W - 4 * P)) < 0.01f) {
        const float formula = double(W / H) > 0.65 ? (W - 4 * P) * 335 / 1024 : (W - 4 * P) * 1.4f;
        EXPECT_NEAR(app->root->height, formula, 0.05f);
      } else {
        EXPECT_GE(app->bg->height, 0.3f * H);
      }
      EXPECT_GE(app->keyboard->height, 0.08f * H);
      // The audio buttons sit in the band above the root, apart.
      const Rectf demo = onSurface(app->demoButton), mic = onSurface(app->micButton);
      EXPECT_LE(demo.y + demo.height, app->root->y + 1);
      EXPECT_LE(demo.x + demo.width, mic.x);
      // The keyboard lies below the root.
      EXPECT_GE(onSurface(app->keyboard).y, app->root->y + app->root->height - 1);

      frame(resized ? "" : "TarvoFXApp_shape_" + shapeName(shape));
      testsupport::GLSurface& s = pixels();
      // The notice is drawn whole: no light pixel on the top row or in the
      // side margins of the band above the root.
      const int Pi = app->global.padding;
      int lit = 0, cut = 0;
      for (int y = 0; y < int(app->root->y); ++y) {
        for (int x = 0; x < shape.w; ++x) {
          const bool light = s.at(x, y).r > 150 && s.at(x, y).g > 150;
          const bool inButton = demo.inside(float(x), float(y)) || mic.inside(float(x), float(y));
          if (!light || inButton) continue;
          ++lit;
          if (y == 0 || x < Pi / 2 || x >= shape.w - Pi / 2) ++cut;
        }
      }
      EXPECT_GT(lit, 50);
      EXPECT_EQ(cut, 0);
    }
  }
}

// The XY pad is centred on the window like the other pop-ups, and inside it.
TEST_F(TarvoFXAppTest, XYPadIsCentredAtEveryShape) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shapeName(shape));
    start(shape.w, shape.h);
    engine->isRunning = [] { return false; };
    app->xyButton->onRelease();
    ASSERT_TRUE(app->xyModal->visible);
    const Rectf pad = onSurface(app->xyModal->fader);
    EXPECT_NEAR(pad.x + pad.width / 2, shape.w / 2.0f, 1);
    EXPECT_NEAR(pad.y + pad.height / 2, shape.h / 2.0f, 1);
    EXPECT_GE(pad.y, 0);
    EXPECT_LE(pad.y + pad.height, float(shape.h));
    tap(app->keyboard);  // under the pad's dimming: closes the pad only
    EXPECT_FALSE(app->xyModal->visible);
    MidiMessage note;
    EXPECT_FALSE(app->midiQueue.try_dequeue(note));
    tap(app->presetsSection);
    ASSERT_NE(app->presetModal, nullptr);
    const Rectf browser = onSurface(app->presetModal);
    EXPECT_NEAR(browser.x + browser.width / 2, shape.w / 2.0f, 1);
    EXPECT_NEAR(browser.y + browser.height / 2, shape.h / 2.0f, 1);
    if (shape.w == 1280 || shape.w == 768) {
      app->presetModal->close();
      app->xyButton->onRelease();
      frame("TarvoFXApp_xy_" + shapeName(shape));
    }
  }
}

// A pop-up dims the whole window and blocks everything under it: the
// keyboard and the audio buttons do not react, and a tap there only closes
// the pop-up.
TEST_F(TarvoFXAppTest, PopUpsDimAndBlockTheWholeWindow) {
  start(1600, 1000);
  frame();
  const Rectf key = onSurface(app->keyboard);
  const glm::vec2 keyPoint(key.x + key.width * 0.03f, key.y + key.height * 0.9f);
  const testsupport::Rgba keyBefore = pixels().at(int(keyPoint.x), int(keyPoint.y));
  // The keyboard plays without a pop-up.
  app->root->_touchDown(keyPoint.x, keyPoint.y, 1);
  app->root->_touchUp(keyPoint.x, keyPoint.y, 1);
  MidiMessage m;
  ASSERT_TRUE(app->midiQueue.try_dequeue(m));
  while (app->midiQueue.try_dequeue(m)) {
  }

  tap(app->cog);
  ASSERT_TRUE(app->settingsModal->visible);
  const Rectf dim = onSurface(app->settingsModal->underlay);
  EXPECT_EQ(dim.x, 0);
  EXPECT_EQ(dim.y, 0);
  EXPECT_EQ(dim.width, 1600);
  EXPECT_EQ(dim.height, 1000);
  frame("TarvoFXApp_popup_dims_window");
  const testsupport::Rgba keyDimmed = pixels().at(int(keyPoint.x), int(keyPoint.y));
  EXPECT_LT(keyDimmed.r + 10, keyBefore.r);
  const testsupport::Rgba corner = pixels().at(1, 1);
  EXPECT_LT(corner.r, 0x1D);

  app->root->_touchDown(keyPoint.x, keyPoint.y, 2);
  app->root->_touchUp(keyPoint.x, keyPoint.y, 2);
  EXPECT_FALSE(app->midiQueue.try_dequeue(m));
  EXPECT_FALSE(app->settingsModal->visible);

  app->xyButton->onRelease();
  tap(app->demoButton);
  EXPECT_FALSE(app->demoOn.load());
  EXPECT_FALSE(app->demoButton->on);
  EXPECT_FALSE(app->xyModal->visible);
}

// After a resize the audio buttons' faces are drawn at their new places.
TEST_F(TarvoFXAppTest, AudioButtonFacesFollowAResize) {
  start(1024, 768);
  frame();
  app->mainThreadRunner.pollMainThreadQueue();
  const Rectf before = onSurface(app->demoButton);
  resize(2000, 1000);
  app->resized();
  frame("TarvoFXApp_resized_buttons");
  const Rectf after = onSurface(app->demoButton);
  ASSERT_FALSE(after.inside(before.x + before.width / 2, before.y + before.height / 2));
  testsupport::GLSurface& s = pixels();
  // The face's white outline crosses the left half of its bottom edge (the
  // raised face sits up and left of its place).
  const glm::vec2 shadow = app->global.shadowOffset;
  bool outline = false;
  const int x = int(after.x + after.width * 0.3f - shadow.x);
  for (int y = int(after.y + after.height - shadow.y - 4); y <= int(after.y + after.height + 2); ++y)
    outline = outline || s.at(x, y).r > 200;
  EXPECT_TRUE(outline);
}

// A pop-up that is up when the window changes shape follows it: centred on
// the new window, its dimming over the whole of it.
TEST_F(TarvoFXAppTest, AnOpenPopUpFollowsAResize) {
  start(1024, 768);
  app->mainThreadRunner.pollMainThreadQueue();
  engine->isRunning = [] { return false; };
  app->xyButton->onRelease();
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shapeName(shape));
    resize(shape.w, shape.h);
    app->resized();
    ASSERT_TRUE(app->xyModal->visible);
    const Rectf pad = onSurface(app->xyModal->fader);
    EXPECT_NEAR(pad.x + pad.width / 2, shape.w / 2.0f, 1);
    EXPECT_NEAR(pad.y + pad.height / 2, shape.h / 2.0f, 1);
    const Rectf dim = onSurface(app->xyModal->underlay);
    EXPECT_NEAR(dim.x, 0, 1e-3);
    EXPECT_NEAR(dim.y, 0, 1e-3);
    EXPECT_EQ(dim.width, float(shape.w));
    EXPECT_EQ(dim.height, float(shape.h));
  }
  frame("TarvoFXApp_xy_after_resize");
}

// Opened on a scene, the XY pad keeps the mix it shows when a resize gives
// it the other grid; closed without a touch it keeps the scene.
TEST_F(TarvoFXAppTest, XYPadKeepsItsMixAcrossAResize) {
  struct Case {
    int w0, h0, w1, h1;
    int scene;
  };
  for (const Case c : {Case{1024, 768, 768, 1366, 0}, Case{768, 1366, 1024, 768, 0},
                       Case{1024, 768, 768, 1366, 5}}) {
    SCOPED_TRACE(std::to_string(c.w0) + "x" + std::to_string(c.h0) + " scene " + std::to_string(c.scene));
    start(c.w0, c.h0);
    engine->isRunning = [] { return false; };
    std::shared_ptr<PresetManager> store = engine->getPresetManager();
    const std::vector<std::string> names = store->getFactoryPresetNames();
    const auto dub = std::find(names.begin(), names.end(), "Dubwise");
    ASSERT_NE(dub, names.end());
    {
      LogCapture quiet;
      ASSERT_TRUE(store->loadFactoryPreset(int(dub - names.begin())));
    }
    app->sceneSelector->onChange(c.scene);
    app->sceneSelector->selected = c.scene;
    app->xyButton->onRelease();
    const int gridBefore = engine->settings.xyGrid.load();
    float before[8];
    AudioSettings::weightsFor(gridBefore, live().x, live().y, before);
    EXPECT_FLOAT_EQ(before[c.scene], 1.0f);
    const TFXScene mix = live().scenes[8];

    app->mainThreadRunner.pollMainThreadQueue();
    resize(c.w1, c.h1);
    app->resized();
    const int gridAfter = engine->settings.xyGrid.load();
    ASSERT_NE(gridAfter, gridBefore);
    float after[8];
    AudioSettings::weightsFor(gridAfter, live().x, live().y, after);
    for (int k = 0; k < 8; ++k) EXPECT_NEAR(after[k], before[k], 1e-5) << k;
    for (int v = 0; v < 16; ++v) EXPECT_EQ(live().scenes[8].values[v], mix.values[v]);

    app->xyModal->close();
    EXPECT_EQ(app->sceneSelector->selected, c.scene);
    EXPECT_EQ(live().currScene, c.scene);
  }
}

// B and F share a column on 4 by 2 but not on 2 by 4, where the mix goes
// to one of their cells; while the puck stays untouched, the window's
// return to 4 by 2 gives both their weights back.
TEST_F(TarvoFXAppTest, XYPadGivesBackAMixTheOtherGridCannotHold) {
  start(1024, 768);
  engine->isRunning = [] { return false; };
  app->xyButton->onRelease();
  app->mainThreadRunner.pollMainThreadQueue();
  ASSERT_EQ(engine->settings.xyGrid.load(), 0x20004);
  live().x = 0.375f;  // B's and F's column
  live().y = 0.5f;    // half way between their rows
  float before[8];
  AudioSettings::weightsFor(0x20004, live().x, live().y, before);
  ASSERT_NEAR(before[1], 0.5f, 1e-5);
  ASSERT_NEAR(before[5], 0.5f, 1e-5);

  for (const auto& [w, h] : {std::pair{768, 1366}, std::pair{640, 1000}, std::pair{1024, 768}}) {
    resize(w, h);
    app->resized();
  }
  ASSERT_EQ(engine->settings.xyGrid.load(), 0x20004);
  float back[8];
  AudioSettings::weightsFor(0x20004, live().x, live().y, back);
  for (int k = 0; k < 8; ++k) EXPECT_NEAR(back[k], before[k], 1e-5) << "scene " << char('A' + k);
  EXPECT_FLOAT_EQ(live().x, 0.375f);
  EXPECT_FLOAT_EQ(live().y, 0.5f);

  // Once the puck has moved on the other grid, its new mix is the one kept.
  resize(768, 1366);
  app->resized();
  live().x = 0.25f;
  live().y = 0.125f;  // A's cell
  resize(1024, 768);
  app->resized();
  AudioSettings::weightsFor(0x20004, live().x, live().y, back);
  EXPECT_NEAR(back[0], 1.0f, 1e-5);
}

// A mix of two scenes that are neighbours on both grids keeps its weights.
TEST(TFXFaderGrid, AMixOfNeighboursKeepsItsWeightsOnTheOtherGrid) {
  struct Case {
    float x, y;
  };
  for (const Case c : {Case{0.25f, 0.25f}, Case{0.2f, 0.25f}, Case{0.125f, 0.25f}, Case{0.875f, 0.75f}}) {
    float before[8], after[8], back[8];
    AudioSettings::weightsFor(0x20004, c.x, c.y, before);
    const glm::vec2 moved = TFXFader::positionOnGrid(0x20004, 0x40002, glm::vec2(c.x, c.y));
    AudioSettings::weightsFor(0x40002, moved.x, moved.y, after);
    const glm::vec2 returned = TFXFader::positionOnGrid(0x40002, 0x20004, moved);
    AudioSettings::weightsFor(0x20004, returned.x, returned.y, back);
    for (int k = 0; k < 8; ++k) {
      EXPECT_NEAR(after[k], before[k], 1e-4) << c.x << "," << c.y << " scene " << k;
      EXPECT_NEAR(back[k], before[k], 1e-4) << c.x << "," << c.y << " scene " << k;
    }
  }
  // A and E (one above the other on 4 by 2) are no neighbours on 2 by 4: the
  // position goes to the heavier one's cell.
  const glm::vec2 moved = TFXFader::positionOnGrid(0x20004, 0x40002, glm::vec2(0.125f, 0.4f));
  float after[8];
  AudioSettings::weightsFor(0x40002, moved.x, moved.y, after);
  EXPECT_FLOAT_EQ(after[0], 1.0f);
}

// Where the layout formulas fit the window they hold: a square window of
// 1000 gives the root 960 by 314.06 and a keyboard of half the band below.
TEST_F(TarvoFXAppTest, ASquareWindowFollowsTheLayoutFormulas) {
  start(1000, 1000);
  EXPECT_EQ(app->global.padding, 10);
  EXPECT_NEAR(app->root->x, 20, 1e-3);
  EXPECT_NEAR(app->root->width, 960, 1e-3);
  EXPECT_NEAR(app->root->height, 960.0f * 335 / 1024, 1e-2);  // 314.06
  EXPECT_NEAR(app->root->y, 500 - 960.0f * 335 / 1024 / 2, 1e-2);
  EXPECT_NEAR(app->keyboard->height, 171.5f, 0.05f);
}

// Every caption stays inside its button's border at every tested shape.
TEST_F(TarvoFXAppTest, CaptionsFitTheirButtons) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shapeName(shape));
    start(shape.w, shape.h);
    for (TFXButton* button : {app->xyButton, app->orderButton, app->micButton, app->demoButton}) {
      const float s = button->captionScale();
      const float w = app->global.font.getWidth(button->text) * s;
      const float h = app->global.font.getHeight(button->text) * s;
      EXPECT_GT(s, 0.2f) << button->text;
      EXPECT_LE(w, button->width - 2 * button->captionInset() + 1e-3f) << button->text;
      EXPECT_LE(h, button->height - 2 * button->captionInset() + 1e-3f) << button->text;
    }
  }
}

// A documents folder the user cannot write: the editor runs, and SAVE (over
// a preset) and NEW say where and why they could not save.
TEST_F(TarvoFXAppTest, ReadOnlyDocumentsFolderIsToldOnSave) {
  start(1024, 768);
  engine->isRunning = [] { return false; };
  std::shared_ptr<PresetManager> store = engine->getPresetManager();
  {
    LogCapture quiet;
    ASSERT_TRUE(store->savePreset("Kept"));
  }
  const std::string folder = store->getUserPresetDir();
  testsupport::ReadOnlyFolder readOnly(folder);
  testsupport::ScriptedAlertPresenter alerts;
  app->viewController = &alerts;
  PresetModal* browser = browseUserPreset("Kept");
  ASSERT_TRUE(browser->saveButton->enabled);
  {
    LogCapture quiet;
    tap(browser->saveButton);
  }
  EXPECT_TRUE(browser->visible);
  EXPECT_NE(browser->message.find(folder), std::string::npos) << browser->message;
  EXPECT_NE(browser->message.find(std::strerror(EACCES)), std::string::npos) << browser->message;
  EXPECT_NE(browser->message.find("\"Kept\""), std::string::npos) << browser->message;

  tap(browser->newButton);
  {
    LogCapture quiet;
    alerts.tapTyping("Ok", "Other");
  }
  EXPECT_NE(browser->message.find(folder), std::string::npos) << browser->message;
  EXPECT_NE(browser->message.find(std::strerror(EACCES)), std::string::npos) << browser->message;
  EXPECT_NE(browser->message.find("\"Other\""), std::string::npos) << browser->message;
  frame();  // the editor goes on drawing
  app->viewController = nullptr;
}

// A name too long for a file: the message gives the system's reason, the
// file, and the name shortened with dots.
TEST_F(TarvoFXAppTest, ATooLongNameIsToldWithItsRealCause) {
  start(1024, 768);
  engine->isRunning = [] { return false; };
  testsupport::ScriptedAlertPresenter alerts;
  app->viewController = &alerts;
  tap(app->presetsSection);
  tap(app->presetModal->newButton);
  const std::string name(260, 'n');
  {
    LogCapture quiet;
    alerts.tapTyping("Ok", name);
  }
  const std::string& message = app->presetModal->message;
  EXPECT_NE(message.find(std::strerror(ENAMETOOLONG)), std::string::npos) << message;
  EXPECT_EQ(message.find("cannot be written"), std::string::npos) << message;
  EXPECT_EQ(message.find(name), std::string::npos);
  EXPECT_NE(message.find("\"" + std::string(37, 'n') + "...\""), std::string::npos) << message;
  EXPECT_NE(message.find(engine->getPresetManager()->getUserPresetDir() + "/"), std::string::npos) << message;
  app->viewController = nullptr;
}

// Small text keeps every glyph: in small windows the full stop of the
// volume bubble's "-22.3 dB" is about a pixel wide. It is drawn with full ink and with a clear column between it and the
// "2" before it, so the value does not read as "-223 dB".
TEST_F(TarvoFXAppTest, TheVolumeBubbleKeepsItsPointInASmallWindow) {
  // The text font is 15 pixels high at 1024 x 768, 12 at 800 x 600 and 10
  // at 640 x 480.
  for (const Shape shape : {Shape{1024, 768}, Shape{800, 600}, Shape{640, 480}}) {
    SCOPED_TRACE(shapeName(shape));
    start(shape.w, shape.h);
    TFXSlider& slider = *app->volumeSlider;
    const Rectf r = onSurface(&slider);
    const float v = 13.7f / 42.0f;  // -36 + 42 v = -22.3 dB
    const glm::vec2 finger(r.x + r.width / 2, r.y + (1 - v) * r.height);
    app->root->_touchDown(finger.x, finger.y, 3);
    const std::string text = slider.dbText(slider.getValue());
    ASSERT_EQ(text, "-22.3 dB");
    frame("TarvoFXApp_volume_bubble_" + shapeName(shape));
    app->root->_touchUp(finger.x, finger.y, 3);
    const testsupport::GLSurface& s = pixels();

    // Where the bubble's text lies: centred on the bubble's centre, its origin
    // on a whole pixel.
    Font& font = app->global.font;
    const float P = static_cast<float>(app->global.padding);
    const glm::vec2 centre(r.x + r.width / 2 - 5 * P, finger.y);
    const Rectf box = font.getRect(text, 0, 0);
    const int ox = int(std::round(centre.x - (box.x + box.width / 2)));
    const int oy = int(std::round(centre.y - (box.y + box.height / 2)));
    const Rectf before = font.getRect("-22", 0, 0);
    const Rectf withPoint = font.getRect("-22.", 0, 0);
    const Rectf point = font.getRect(".", 0, 0);
    ASSERT_GT(withPoint.x + withPoint.width, before.x + before.width);

    // Share of the way from the bubble's white to the text colour, the most in
    // a column over the rows of the point.
    const glm::vec4 ink = app->global.highlightColor;
    auto inkOf = [&](int x) {
      float most = 0;
      for (int y = oy + int(point.y); y < oy + int(point.y + point.height); ++y) {
        const testsupport::Rgba c = s.at(x, y);
        most = std::max(most, (255.0f - c.g) / (255.0f - ink.g * 255.0f));
      }
      return most;
    };
    const int pointFrom = ox + int(before.x + before.width);
    const int pointTo = ox + int(withPoint.x + withPoint.width);
    int inked = -1;
    for (int x = pointFrom; x < pointTo && inked < 0; ++x) {
      if (inkOf(x) >= 0.6f) inked = x;
    }
    ASSERT_GE(inked, 0) << "no ink where the point is, columns " << pointFrom << " to " << pointTo;
    // Between the last "2" and the point's ink, a column that is nearly clear.
    float clearest = 1;
    for (int x = pointFrom - 2; x < inked; ++x) clearest = std::min(clearest, inkOf(x));
    EXPECT_LT(clearest, 0.25f);
  }
}

// In a 1024 x 768 window the browser is a narrow column: a LOAD error is told
// beside it, not over the list, so a second damaged preset low in the list
// stays readable, and the message's lines (the file's path among them) are
// the text font's full height.
TEST_F(TarvoFXAppTest, ALoadErrorLeavesTheListAndItsPathReadable) {
  start(1024, 768);
  ASSERT_TRUE(engine->getPresetManager()->ensureUserPresetDir());
  const std::string secondBroken = "e-second-damaged-preset-with-a-long-name";
  writeFile(userPresetPath("a damaged"), {'x'});
  for (const char* name : {"b fine", "c fine", "d fine"}) writeFile(userPresetPath(name), namedDocument(name, 0.5f));
  writeFile(userPresetPath(secondBroken), {'y'});
  PresetModal* browser = nullptr;
  {
    LogCapture quiet;
    browser = browseUserPreset("a damaged");
    tap(browser->loadButton);
  }
  ASSERT_TRUE(browser->visible);
  ASSERT_EQ(browser->message.rfind("\"a damaged\" could not be loaded", 0), 0u) << browser->message;
  frame("TarvoFXApp_load_error_small");
  const testsupport::GLSurface& s = pixels();

  // The second damaged preset's row, inside the list's visible part.
  ScrollingList& list = *browser->list;
  int row = 0;
  while (row < int(list.items.size()) && list.items[size_t(row)]->text != secondBroken) ++row;
  ASSERT_LT(row, int(list.items.size()));
  const Rectf l = onSurface(&list);
  const Rectf rowRect(l.x, l.y + list.content->y + float(row) * list.itemHeight, l.width, list.itemHeight);
  EXPECT_LE(rowRect.y + rowRect.height, l.y + l.height + 0.5f);
  // The message on the surface, clear of the list.
  Rectf box = browser->messageRect();
  for (Layer* p = browser->getParent(); p != nullptr; p = p->getParent()) {
    box.x += p->x;
    box.y += p->y;
  }
  ASSERT_GT(box.width, 0);
  const bool apart = box.x >= l.x + l.width || box.x + box.width <= l.x || box.y >= l.y + l.height ||
                     box.y + box.height <= l.y;
  EXPECT_TRUE(apart);

  // Pixels: the row shows its caption in white and nothing of the message.
  const glm::vec4 pink = app->global.highlightColor;
  const testsupport::Rgba pinkPixel = testsupport::rgba(pink.r, pink.g, pink.b);
  int pinkInRow = 0, captionInk = 0;
  for (int y = int(rowRect.y) + 1; y < int(rowRect.y + rowRect.height) - 1; ++y) {
    for (int x = int(rowRect.x) + 1; x < int(rowRect.x + rowRect.width) - 1; ++x) {
      const testsupport::Rgba c = s.at(x, y);
      if (testsupport::channelDistance(c, pinkPixel) <= 20) ++pinkInRow;
      if (c.r > 200 && c.g > 200 && c.b > 200) ++captionInk;
    }
  }
  EXPECT_EQ(pinkInRow, 0);
  EXPECT_GT(captionInk, 20);

  // Every line of the message is drawn at the text font's size: the ink of
  // each line (runs of rows with white text inside the box's border) is at
  // least 0.6 of the height of "I".
  const float floor = 0.6f * app->global.font.getHeight("I");
  const int x0 = int(box.x + 2 * app->global.cornerRadius);
  const int x1 = int(box.x + box.width - 2 * app->global.cornerRadius);
  std::vector<int> lineHeights;
  int run = 0;
  for (int y = int(box.y) + 4; y < int(box.y + box.height) - 3; ++y) {
    bool ink = false;
    for (int x = x0; x < x1 && !ink; ++x) ink = s.at(x, y).g > 150;
    if (ink) {
      ++run;
    } else if (run > 0) {
      lineHeights.push_back(run);
      run = 0;
    }
  }
  if (run > 0) lineHeights.push_back(run);
  ASSERT_EQ(lineHeights.size(), browser->messageLines().size());
  for (int h : lineHeights) EXPECT_GE(float(h), floor);
}
