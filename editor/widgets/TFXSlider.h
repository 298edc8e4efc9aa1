#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include <glm/vec4.hpp>

#include "framework/ui/Layer.h"

class Global;
class Vbo;

// The editor's level slider ("VOLUME", -36 to +6 dB): a normalised value v,
// 0 at the bottom and 1 at the top, shown as a band rising from the bottom in
// a colour that drifts towards Global::accentColor below 0 dB and towards
// Global::highlightColor above; the label written vertically; while a finger
// is on it a line at 0 dB and a bubble with the value in decibels. The value
// lives with the owner, through getValue and setValue (or boundValue when
// those are not set). The finger's height sets the value directly. Main
// thread only.
class TFXSlider : public Layer {
 public:
  // `min` and `max`: decibels at v = 0 and v = 1. Interactive; the label is
  // the layer's name.
  TFXSlider(Global& global, Graphics& g, std::string label, float min, float max);
  ~TFXSlider() override;

  void draw() override;
  // The level colour eases towards its target, a tenth per 1/60 s.
  void update() override;
  bool isAnimating() const override;
  // Builds both meshes in the parent's coordinates.
  void doLayout() override;
  bool touchDown(float x, float y, int id) override;
  // Only the touch that went down on the slider moves and releases it; a
  // point that is not a number is ignored.
  void touchMoved(float x, float y, int id) override;
  void touchUp(float x, float y, int id) override;

  // The bubble text of v: "-15.0 dB", "+6.0 dB", and "-inf dB" at `min`.
  std::string dbText(float v) const;

  Global& global;
  float min;
  float max;
  glm::vec4 levelColor;  // eased every frame
  std::atomic<float>* boundValue = nullptr;  // used when no getter or setter is set
  std::shared_ptr<Vbo> outlineVbo;
  std::shared_ptr<Vbo> fillVbo;  // with texture coordinates, no colours
  std::function<void(float)> setValue;
  std::function<float()> getValue;
  std::function<void()> onTouchBegan;
  std::function<void()> onTouchEnded;
  bool touching = false;

 private:
  float db(float v) const;
  float value() const;
  int touchId = -1;
};
