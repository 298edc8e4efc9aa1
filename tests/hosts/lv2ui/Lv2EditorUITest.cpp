#include "hosts/auv3/lv2ui/Lv2EditorUI.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "EditorWindowFixture.h"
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

using testsupport::Rgba;
using testsupport::WindowImage;

struct PortWrite {
  std::uint32_t port;
  float value;
};

// The editor's colours: the window behind the panels is the background
// colour 0x2E2255 at 70 %; the panel is the background colour itself.
constexpr Rgba kBehindPanels{32, 24, 60, 255};
constexpr Rgba kPanel{0x2E, 0x22, 0x55, 255};
constexpr int kTolerance = 3;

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
  Lv2EditorUI& ui = open();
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
}

}  // namespace
