#pragma once

// A layer that records what reaches it, for the layer and dispatcher tests.
// Its draw records instead of drawing unless `drawForReal` is set.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/graphics/Graphics.h"
#include "framework/ui/Layer.h"
#include "framework/ui/RootLayer.h"

struct LayerEvent {
  std::string layer;
  std::string kind;
  float x = 0, y = 0;
  int id = -1;
  bool operator==(const LayerEvent&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const LayerEvent& e) {
  return os << e.layer << "." << e.kind << "(" << e.x << ", " << e.y << ", " << e.id << ")";
}

class LayerProbe : public Layer {
 public:
  LayerProbe(Graphics& g, std::string name, std::vector<LayerEvent>& log, Rectf r = {},
             bool isInteractive = false, bool accepts = false)
      : Layer(g, std::move(name)), log(log), accepts(accepts) {
    set(r);
    interactive = isInteractive;
  }

  bool touchDown(float px, float py, int id) override {
    log.push_back({name, "down", px, py, id});
    const bool answer = accepts;
    call(onDown);  // may delete this layer
    return answer;
  }
  void touchMoved(float px, float py, int id) override {
    log.push_back({name, "moved", px, py, id});
    call(onMoved);
  }
  void touchUp(float px, float py, int id) override {
    log.push_back({name, "up", px, py, id});
    call(onUp);
  }
  void update() override {
    log.push_back({name, "update"});
    call(onUpdate);
  }
  void doLayout() override { log.push_back({name, "layout"}); }
  void draw() override {
    log.push_back({name, "draw"});
    if (drawForReal) Layer::draw();
    call(onDraw);
  }

  // Runs a copy of the handler: it may delete this layer, and the handler
  // with it.
  static void call(const std::function<void()>& handler) {
    if (!handler) return;
    std::function<void()> copy = handler;
    copy();
  }

  std::vector<LayerEvent>& log;
  bool accepts;
  bool drawForReal = false;
  std::function<void()> onDown, onMoved, onUp, onUpdate, onDraw;
};

// A root with probes under it and the log they write to.
class LayerTreeTest : public ::testing::Test {
 protected:
  LayerProbe* probe(Layer* parent, const std::string& name, Rectf r, bool interactive = false,
                    bool accepts = false) {
    auto* p = new LayerProbe(g, name, log, r, interactive, accepts);
    parent->addChild(p);
    return p;
  }
  std::vector<std::string> kinds(const std::string& kind) const {
    std::vector<std::string> names;
    for (const LayerEvent& e : log) {
      if (e.kind == kind) names.push_back(e.layer);
    }
    return names;
  }

  Graphics g;
  RootLayer root{g};
  std::vector<LayerEvent> log;
};
