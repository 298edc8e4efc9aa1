#pragma once

#include <functional>
#include <memory>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "framework/ui/Layer.h"

class Global;
class Vbo;

// The editor's rounded, raised push button, which can also work as an on/off
// toggle. Idle, its face stands up and left of a grey outline of its pressed
// place by Global::shadowOffset; pressed or switched on, the face sits flat
// in Global::accentColor. A toggle switches on as the finger goes down and
// off when a later press is released; a release counts wherever the finger
// lifts. Main thread only.
class TFXButton : public Layer {
 public:
  // 150 x 80, interactive, empty layer name.
  TFXButton(Global& global, Graphics& g, std::string text);
  ~TFXButton() override;

  void draw() override;
  // The caption's scale: 1, or less so that it stays inside the border
  // (`captionInset` clear of it on every side) in a small button, but never
  // below the scale of a caption kMinCaptionHeight points high: a button too
  // small even for that clips its caption inside its border.
  float captionScale() const;
  float captionInset() const;
  // Where the caption's text lies as drawn now (parent space), clipped to
  // the inside of the face's border.
  Rectf captionBox() const;
  // The least size of this button whose caption fits at the floor scale.
  glm::vec2 leastSize() const;
  static constexpr float kMinCaptionHeight = 7;
  // Builds the face mesh in the parent's coordinates. Drawing rebuilds it too
  // when the button has moved or changed size since.
  void doLayout() override;
  // A disabled button refuses the touch.
  bool touchDown(float x, float y, int id) override;
  // Only the touch that pressed the button releases it.
  void touchUp(float x, float y, int id) override;

  Global& global;
  std::string text;
  glm::vec4 textColor;  // caption colour while enabled
  std::shared_ptr<Vbo> vbo;  // empty: rebuilt at the next draw
  bool on = false;
  bool isToggle = false;
  bool enabled = true;
  // Set after changing `enabled` or `on` to have the face rebuilt.
  bool dirty = false;
  std::function<void(bool)> onToggle;  // toggles: the new state
  std::function<void()> onPress;       // plain buttons: touch-down
  std::function<void()> onRelease;     // every release of an accepted touch
  bool pressed = false;
  bool turnedOn = false;  // the current touch switched the toggle on

 private:
  // The caption scale of a caption `h` high at most, with its floor.
  float floorScale(float h) const;
  float lift() const;  // 1 while the face stands raised, else 0
  Rectf textBox() const;  // the caption at its scale, unclipped
  Rectf innerFace() const;  // inside the face's border, as drawn now
  int touchId = -1;  // the touch holding the button while pressed
  float builtAt_[4] = {0, 0, 0, 0};  // the rectangle the face mesh was built for
};
