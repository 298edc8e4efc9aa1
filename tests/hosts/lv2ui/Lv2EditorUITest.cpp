#include "hosts/auv3/lv2ui/Lv2EditorUI.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "EditorWindowFixture.h"
#include "editor/widgets/GridSegmented.h"
#include "editor/TarvoFXApp.h"
#include "editor/panels/FXSlider.h"
#include "editor/panels/FXSliderSection.h"
#include "engine/TarvoFXEngine.h"
#include "framework/core/Plugin.h"
#include "framework/graphics/Graphics.h"
#include "hosts/auv3/LumoEffectAU.h"
#include "hosts/auv3/TarvoFXAUViewController.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/StreamCapture.h"
#include "support/TempDocumentsFolder.h"

namespace {

using testsupport::kBehindPanels;
using testsupport::Rgba;
using testsupport::WindowImage;

struct PortWrite {
  std::uint32_t port;
  float value;
};

// The editor's colours beside kBehindPanels, the window behind the panels.
constexpr Rgba kAccent{0x01, 0xD1, 0xFD, 255};     // a selected scene
constexpr Rgba kHighlight{0xFE, 0x2E, 0x5A, 255};  // an effect slider's amount
constexpr int kTolerance = 3;

// Pixels of `image` inside `r` within the tolerance of `colour`.
int countColour(const WindowImage& image, const Rectf& r, Rgba colour) {
  int n = 0;
  for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
    for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x)
      if (x >= 0 && y >= 0 && x < image.width && y < image.height &&
          channelDistance(image.at(x, y), colour) <= kTolerance)
        ++n;
  return n;
}

// The topmost row of `r` that holds a pixel of `colour`; -1 when none does.
int topRowOf(const WindowImage& image, const Rectf& r, Rgba colour) {
  for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
    for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x)
      if (channelDistance(image.at(x, y), colour) <= kTolerance) return y;
  return -1;
}

class Lv2EditorUITest : public testsupport::EditorWindowFixture {
 protected:
  void SetUp() override {
    EditorWindowFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    testsupport::LogCapture quiet;
    unit = std::make_shared<LumoEffectAU>(LumoEffectAU::extensionDescription());
  }
  void TearDown() override {
    {
      testsupport::LogCapture quiet;
      uis.clear();
      unit.reset();
    }
    EditorWindowFixture::TearDown();
  }

  // A new editor in `parent` (the fixture's host window when 0) for `of`
  // (the fixture's unit when null), recording its writes and size reports.
  Lv2EditorUI& open(std::shared_ptr<LumoEffectAU> of = nullptr, unsigned long parent = 0) {
    testsupport::LogCapture quiet;
    std::string error;
    auto ui = Lv2EditorUI::create(
        of ? of : unit, parent != 0 ? parent : host, [this](std::uint32_t port, float value) { writes.push_back({port, value}); },
        [this](int w, int h) { reported.emplace_back(w, h); }, error);
    EXPECT_NE(ui, nullptr) << error;
    if (!ui) throw std::runtime_error(error);
    uis.push_back(std::move(ui));
    return *uis.back();
  }

  // Idles until the editor drew `frames` more frames.
  void drawFrames(Lv2EditorUI& ui, int frames) {
    testsupport::LogCapture quiet;
    const int target = ui.framesDrawn() + frames;
    ASSERT_TRUE(idleUntil([&] { return ui.idle(); }, [&] { return ui.framesDrawn() >= target; }))
        << "the editor drew " << ui.framesDrawn() << " frames, not " << target;
  }

  TarvoFXApp& editorOf(Lv2EditorUI& ui) { return dynamic_cast<TarvoFXApp&>(*ui.controller().getEditor()); }

  // The on-screen rectangle of the slider of effect `effect`.
  Rectf sliderRect(Lv2EditorUI& ui, int effect) {
    FXSlider* slider = editorOf(ui).sliders->sliders[static_cast<size_t>(effect)];
    return slider->getAbsoluteRect(*slider);
  }

  void expectShowsEditor(const WindowImage& image, const std::string& what) {
    ASSERT_GT(image.width, 0) << what;
    // Corners: behind the panels.
    for (auto [x, y] : {std::pair{2, 2}, std::pair{image.width - 3, image.height - 3}}) {
      EXPECT_LE(channelDistance(image.at(x, y), kBehindPanels), kTolerance)
          << what << " at " << x << "," << y;
    }
  }

  testsupport::TempDocumentsFolder documents;
  testsupport::ScopedEnvironmentVariable data{"TARVOFX_DATA_DIR", std::string(TARVO_BINARY_DIR) + "/data"};
  std::shared_ptr<LumoEffectAU> unit;
  std::vector<std::unique_ptr<Lv2EditorUI>> uis;
  std::vector<PortWrite> writes;
  std::vector<std::pair<int, int>> reported;
};

TEST_F(Lv2EditorUITest, DrawsTheEditorInAChildOfTheHostsWindowAtItsPreferredSize) {
  // A host window of the editor's preferred size (it fills a larger one).
  Lv2EditorUI& ui = open(nullptr, makeHostWindow(1024, 256));
  drawFrames(ui, 3);
  const auto [w, h] = ui.controller().getEditor()->getPreferredSize();
  int width = 0, height = 0;
  windowSize(ui.window(), width, height);
  EXPECT_EQ(width, w);
  EXPECT_EQ(height, h);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0], std::make_pair(w, h));

  WindowImage image = capture(ui.window());
  ASSERT_TRUE(image.writePng(artifactsDir() + "/lv2ui-editor.png"));
  expectShowsEditor(image, "editor");

  // Scene A is selected: its cell, an eighth of the selector, is lit.
  TarvoFXApp& editor = editorOf(ui);
  GridSegmented& scenes = *editor.sceneSelector;
  const Rectf selector = scenes.getAbsoluteRect(scenes);
  const int lit = countColour(image, selector, kAccent);
  EXPECT_GT(lit, selector.width * selector.height / 8 / 2);
  EXPECT_LT(lit, selector.width * selector.height / 8 * 1.2);
  // DUB (effect 10) is the loaded preset's one raised amount: its slider is
  // filled from the bottom up to that height.
  const float dub = editor.engine->settings.preset.scenes[0].values[10];
  ASSERT_GT(dub, 0.2f);
  const Rectf slider = sliderRect(ui, 10);
  const int top = topRowOf(image, slider, kHighlight);
  ASSERT_GE(top, 0) << "no fill in the DUB slider";
  EXPECT_NEAR(top, slider.y + slider.height * (1 - dub), slider.height * 0.1);
  EXPECT_EQ(countColour(image, sliderRect(ui, 0), kHighlight), 0) << "CRUSH rests at 0";
}

TEST_F(Lv2EditorUITest, DraggingAnEffectSliderWritesItsControlPort) {
  Lv2EditorUI& ui = open();
  drawFrames(ui, 2);
  // RING (effect 3) rests at 0; a finger a quarter down from its top edge
  // asks for 0.75, then half way down for 0.5; released, it springs back.
  const Rectf r = sliderRect(ui, 3);
  const int x = static_cast<int>(r.x + r.width / 2);
  auto yAt = [&](float fromTop) { return static_cast<int>(std::lround(r.y + r.height * fromTop)); };
  auto expected = [&](int y) { return 1.0f - (static_cast<float>(y) - r.y) / r.height; };

  press(ui.window(), x, yAt(0.25f));
  drawFrames(ui, 1);
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes.back().port, 3u);
  EXPECT_NEAR(writes.back().value, expected(yAt(0.25f)), 0.002f);
  EXPECT_NEAR(editorOf(ui).engine->settings.preset.scenes[0].values[3], writes.back().value, 1e-6f);

  drag(ui.window(), x, yAt(0.5f));
  drawFrames(ui, 1);
  EXPECT_EQ(writes.back().port, 3u);
  EXPECT_NEAR(writes.back().value, expected(yAt(0.5f)), 0.002f);

  release(ui.window(), x, yAt(0.5f));
  drawFrames(ui, 1);
  EXPECT_EQ(writes.back().port, 3u);
  EXPECT_EQ(writes.back().value, 0.0f);
  for (const PortWrite& w : writes) {
    EXPECT_EQ(w.port, 3u);
    EXPECT_GE(w.value, 0.0f);
    EXPECT_LE(w.value, 1.0f);
  }
}

TEST_F(Lv2EditorUITest, EditorChangesOutsideItsOwnTurnDoNotReachItsHost) {
  Lv2EditorUI& ui = open();
  drawFrames(ui, 1);
  // A change made while the host is not running this editor (another editor
  // of the unit, or a host change coming in) goes to the unit's own binding.
  unit->getPlugin()->setParameterFromEditor(5, 0.25f);
  EXPECT_TRUE(writes.empty());
}

// A host's port change reaches the unit through the plug-in's run() (here:
// the parameter write it makes) and the editor shows it; what the editor
// merely receives through port_event changes nothing.
TEST_F(Lv2EditorUITest, HostPortChangesReachTheEditor) {
  Lv2EditorUI& ui = open();
  drawFrames(ui, 1);
  auto tree = unit->parameterTree();
  const float amount = 0.8f;
  tree->parameterWithAddress(3)->setValue(amount);
  ui.portEvent(3, sizeof amount, 0, &amount);
  drawFrames(ui, 1);
  FXSlider* ring = editorOf(ui).sliders->sliders[3];
  EXPECT_FLOAT_EQ(ring->amount(), 0.8f);
  EXPECT_FLOAT_EQ(unit->getPlugin()->params[3]->value.load(), 0.8f);

  // The host picks scene D: the scene selector shows it from the next frame.
  const float scene = 3;
  tree->parameterWithAddress(18)->setValue(scene);
  ui.portEvent(18, sizeof scene, 0, &scene);
  drawFrames(ui, 1);
  EXPECT_EQ(editorOf(ui).sceneSelector->selected, 3);

  // The host's own change is not written back; the amounts and volume of
  // the scene that now plays are, for the host to show.
  const TFXScene& d = editorOf(ui).engine->settings.preset.scenes[3];
  for (const PortWrite& w : writes) {
    ASSERT_NE(w.port, 18u) << "host changes are not written back";
    EXPECT_EQ(w.value, w.port == 19 ? d.volume : d.values[w.port]) << w.port;
  }

  // Received values, in range or not, a number or not, of another format or
  // port: nothing reaches the unit.
  const float ringShown = unit->getPlugin()->params[3]->value.load();
  const float comb = unit->getPlugin()->params[4]->value.load();
  writes.clear();
  const float tooMuch = 7.0f, notANumber = std::nanf("");
  ui.portEvent(3, sizeof tooMuch, 0, &tooMuch);
  EXPECT_FLOAT_EQ(unit->getPlugin()->params[3]->value.load(), ringShown);
  ui.portEvent(4, sizeof notANumber, 0, &notANumber);
  ui.portEvent(4, sizeof amount, 1, &amount);
  ui.portEvent(24, sizeof amount, 0, &amount);
  ui.portEvent(4, 2, 0, &amount);
  drawFrames(ui, 1);
  EXPECT_FLOAT_EQ(unit->getPlugin()->params[4]->value.load(), comb);
  EXPECT_TRUE(writes.empty());
}

TEST_F(Lv2EditorUITest, FollowsTheHostsSizeChanges) {
  Lv2EditorUI& ui = open();
  drawFrames(ui, 1);
  // Through the resize interface.
  EXPECT_EQ(ui.resize(800, 500), 0);
  ASSERT_TRUE(idleUntil([&] { return ui.idle(); }, [&] { return ui.width() == 800; }));
  drawFrames(ui, 1);
  EXPECT_EQ(ui.controller().getEditor()->g.width, 800);
  EXPECT_EQ(ui.controller().getEditor()->g.height, 500);
  WindowImage image = capture(ui.window());
  ASSERT_TRUE(image.writePng(artifactsDir() + "/lv2ui-editor-800x500.png"));
  EXPECT_EQ(image.width, 800);
  expectShowsEditor(image, "800 by 500");

  // The host's window grows: the editor fills it.
  resizeWindow(host, 1000, 640);
  ASSERT_TRUE(idleUntil([&] { return ui.idle(); }, [&] { return ui.width() == 1000 && ui.height() == 640; }));
  drawFrames(ui, 1);
  EXPECT_EQ(ui.controller().getEditor()->g.width, 1000);
  EXPECT_EQ(ui.controller().getEditor()->g.height, 640);
  // Only the editor's own wish was reported to the host.
  EXPECT_EQ(reported.size(), 1u);
}

TEST_F(Lv2EditorUITest, ClosesAndReopensAndShowsTwoAtOnce) {
  for (int round = 0; round < 2; ++round) {
    Lv2EditorUI& ui = open();
    drawFrames(ui, 2);
    expectShowsEditor(capture(ui.window()), "round " + std::to_string(round));
    testsupport::LogCapture quiet;
    uis.clear();
  }
  // Two editors of one unit and one of another unit, all open at once,
  // closed in the order they were opened.
  std::shared_ptr<LumoEffectAU> other;
  {
    testsupport::LogCapture quiet;
    other = std::make_shared<LumoEffectAU>(LumoEffectAU::extensionDescription());
  }
  // Side by side on the screen: X keeps no pixels of covered windows.
  Lv2EditorUI& a = open(nullptr, makeHostWindow(1050, 300, 0, 0));
  Lv2EditorUI& b = open(nullptr, makeHostWindow(1050, 300, 0, 320));
  Lv2EditorUI& c = open(other, makeHostWindow(1050, 300, 0, 640));
  for (int i = 0; i < 2; ++i) {
    drawFrames(a, 1);
    drawFrames(b, 1);
    drawFrames(c, 1);
  }
  expectShowsEditor(capture(a.window()), "first of two");
  expectShowsEditor(capture(b.window()), "second of two");
  expectShowsEditor(capture(c.window()), "other unit");

  // A drag in the second editor is written through the second host only.
  std::vector<PortWrite> before = writes;
  const Rectf r = sliderRect(b, 0);
  press(b.window(), static_cast<int>(r.x + r.width / 2), static_cast<int>(r.y + r.height / 2));
  drawFrames(a, 1);
  EXPECT_EQ(writes.size(), before.size()) << "the first editor's turn sends nothing";
  drawFrames(b, 1);
  EXPECT_GT(writes.size(), before.size());
  release(b.window(), static_cast<int>(r.x + r.width / 2), static_cast<int>(r.y + r.height / 2));
  drawFrames(b, 1);

  {
    testsupport::LogCapture quiet;
    uis.erase(uis.begin());  // the first goes while the second still draws
  }
  drawFrames(b, 2);
  drawFrames(c, 1);
  // The first editor's GL objects went with its own context: the second
  // still draws its lit scene and its DUB fill.
  WindowImage after = capture(b.window());
  expectShowsEditor(after, "second after the first closed");
  GridSegmented& scenes = *editorOf(b).sceneSelector;
  EXPECT_GT(countColour(after, scenes.getAbsoluteRect(scenes), kAccent), 100);
  EXPECT_GT(countColour(after, sliderRect(b, 10), kHighlight), 100);
}

TEST_F(Lv2EditorUITest, AHostThatDestroysItsWindowFirstClosesTheEditor) {
  Lv2EditorUI& ui = open();
  drawFrames(ui, 1);
  destroyWindow(host);
  testsupport::LogCapture quiet;
  EXPECT_TRUE(idleUntil([&] { return ui.idle(); }, [&] { return ui.idle() == 1; }));
  EXPECT_EQ(ui.idle(), 1);
  // A port value received after that changes nothing; closing after it is safe.
  const float before = unit->getPlugin()->params[2]->value.load();
  const float amount = 0.3f;
  ui.portEvent(2, sizeof amount, 0, &amount);
  EXPECT_FLOAT_EQ(unit->getPlugin()->params[2]->value.load(), before);
  uis.clear();
}

TEST_F(Lv2EditorUITest, RefusesAMissingParentWindow) {
  std::string error;
  testsupport::LogCapture quiet;
  EXPECT_EQ(Lv2EditorUI::create(unit, 0x7fffff0, nullptr, nullptr, error), nullptr);
  EXPECT_NE(error.find("parent window"), std::string::npos) << error;
  EXPECT_EQ(Lv2EditorUI::create(nullptr, host, nullptr, nullptr, error), nullptr);
  EXPECT_NE(error.find("plug-in"), std::string::npos) << error;
}

}  // namespace
