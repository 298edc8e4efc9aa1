#pragma once

// A fixture for the editor's panels: the widget fixture's GL surface and
// Global, a real effects engine, a root layer the size of the surface that
// touches and frames go through as the event dispatcher sends them, and a
// journal of every parameter report and gesture call in the order they came.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "editor/widgets/WidgetTest.h"
#include "engine/TarvoFXEngine.h"
#include "framework/graphics/Graphics.h"
#include "framework/ui/RootLayer.h"

namespace testsupport {

// One call seen by the journal: a report of parameter `index` with `value`,
// or a gesture beginning or ending on `index`.
struct PanelEvent {
  enum Kind { Edited, Begin, End } kind;
  int index;
  float value = 0;
};

inline bool operator==(const PanelEvent& a, const PanelEvent& b) {
  return a.kind == b.kind && a.index == b.index && (a.kind != PanelEvent::Edited || std::fabs(a.value - b.value) < 1e-4f);
}

inline std::ostream& operator<<(std::ostream& out, const PanelEvent& e) {
  const char* kinds[] = {"edited", "begin", "end"};
  out << kinds[e.kind] << "(" << e.index;
  if (e.kind == PanelEvent::Edited) out << ", " << e.value;
  return out << ")";
}

inline PanelEvent edited(int index, float value) { return {PanelEvent::Edited, index, value}; }
inline PanelEvent began(int index) { return {PanelEvent::Begin, index}; }
inline PanelEvent ended(int index) { return {PanelEvent::End, index}; }

inline ::testing::AssertionResult rectIs(const Rectf& r, float x, float y, float w, float h) {
  if (r.x == x && r.y == y && r.width == w && r.height == h) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "rectangle (" << r.x << ", " << r.y << ", " << r.width
                                       << ", " << r.height << ")";
}

// Red, green and blue within `tolerance`; the surface's alpha is left out
// (blending also blends it).
inline ::testing::AssertionResult nearRgb(Rgba actual, Rgba expected, int tolerance = 3) {
  actual.a = expected.a;
  return nearColour(actual, expected, tolerance);
}

class PanelTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    if (HasFatalFailure()) return;
    root = std::make_unique<RootLayer>(g);
    root->set(0, 0, static_cast<float>(g.width), static_cast<float>(g.height));
    global.parameterEdited = [this](unsigned index, float value) {
      journal.push_back(edited(static_cast<int>(index), value));
    };
    // Keep the engine's own gesture handling (the touched flags) and record.
    auto begin = engine.settings.beginGesture;
    auto end = engine.settings.endGesture;
    engine.settings.beginGesture = [this, begin](int index) {
      journal.push_back(began(index));
      begin(index);
    };
    engine.settings.endGesture = [this, end](int index) {
      journal.push_back(ended(index));
      end(index);
    };
  }

  void TearDown() override {
    root.reset();  // widgets first, while the engine and Global live
    WidgetTest::TearDown();
  }

  // A surface and root of a new size.
  void resizeScreen(int w, int h) {
    resize(w, h);
    root->set(0, 0, static_cast<float>(w), static_cast<float>(h));
  }

  bool down(float x, float y, int id = 0) { return root->_touchDown(x, y, id); }
  void move(float x, float y, int id = 0) { root->_touchMoved(x, y, id); }
  void up(float x, float y, int id = 0) { root->_touchUp(x, y, id); }
  void frames(int n = 1) {
    for (int i = 0; i < n; ++i) root->_update();
  }
  void drawFrame() {
    root->_update();
    root->_draw();
  }

  bool touched(int index) { return engine.params[static_cast<size_t>(index)]->touched.load(); }
  TFXScene& scene() { return engine.settings.preset.scenes[engine.settings.preset.currScene]; }

  int count(PanelEvent::Kind kind, int index) const {
    int n = 0;
    for (const PanelEvent& e : journal) n += e.kind == kind && e.index == index;
    return n;
  }

  TarvoFXEngine engine;
  std::unique_ptr<RootLayer> root;
  std::vector<PanelEvent> journal;
};

}  // namespace testsupport
