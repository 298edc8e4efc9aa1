#pragma once

// A fixture for tests that open the plug-in's editor in a host window of
// the test's own, idle it as a host does and click and type into it.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "EditorWindowFixture.h"
#include "editor/TarvoFXApp.h"
#include "framework/ui/Layer.h"
#include "hosts/auv3/LumoEffectAU.h"
#include "hosts/auv3/TarvoFXAUViewController.h"
#include "hosts/auv3/lv2ui/Lv2EditorUI.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/StreamCapture.h"
#include "support/TempDocumentsFolder.h"

namespace testsupport {

class EditorUiTest : public EditorWindowFixture {
 protected:
  void SetUp() override {
    EditorWindowFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    LogCapture quiet;
    unit = std::make_shared<LumoEffectAU>(LumoEffectAU::extensionDescription());
  }
  void TearDown() override {
    {
      LogCapture quiet;
      uis.clear();
      unit.reset();
    }
    EditorWindowFixture::TearDown();
  }

  // A new editor of the fixture's unit in `parent` (the fixture's host
  // window when 0).
  Lv2EditorUI& open(XWindowId parent = 0) {
    LogCapture quiet;
    std::string error;
    auto ui = Lv2EditorUI::create(unit, parent != 0 ? parent : host, nullptr, nullptr, error);
    EXPECT_NE(ui, nullptr) << error;
    if (!ui) throw std::runtime_error(error);
    uis.push_back(std::move(ui));
    return *uis.back();
  }

  // Idles until the editor drew `frames` more frames. The window is exposed
  // before each turn, so a frame is due even when nothing in it moves.
  void drawFrames(Lv2EditorUI& ui, int frames) {
    LogCapture quiet;
    const int target = ui.framesDrawn() + frames;
    const auto turn = [&] {
      expose(ui.window());
      return ui.idle();
    };
    ASSERT_TRUE(idleUntil(turn, [&] { return ui.framesDrawn() >= target; }))
        << "the editor drew " << ui.framesDrawn() << " frames, not " << target;
  }

  TarvoFXApp& editorOf(Lv2EditorUI& ui) { return dynamic_cast<TarvoFXApp&>(*ui.controller().getEditor()); }

  // A click (press and release) at the centre of `layer`, as drawn now.
  void click(Lv2EditorUI& ui, Layer& layer) {
    const Rectf r = layer.getAbsoluteRect(layer);
    clickAt(ui, static_cast<int>(r.x + r.width / 2), static_cast<int>(r.y + r.height / 2));
  }
  void clickAt(Lv2EditorUI& ui, int x, int y) {
    press(ui.window(), x, y);
    drawFrames(ui, 1);
    release(ui.window(), x, y);
    drawFrames(ui, 1);
  }

  TempDocumentsFolder documents;
  ScopedEnvironmentVariable data{"TARVOFX_DATA_DIR", std::string(TARVO_BINARY_DIR) + "/data"};
  std::shared_ptr<LumoEffectAU> unit;
  std::vector<std::unique_ptr<Lv2EditorUI>> uis;
};

}  // namespace testsupport
