#pragma once

#include <functional>
#include <memory>

#include "framework/ui/Layer.h"

class Vbo;

// A white disc that pulses when touched, like the cog. Built not interactive:
// an owner that wants taps sizes it and sets `interactive`. Main thread only.
class MidiIcon : public Layer {
 public:
  explicit MidiIcon(Graphics& g);
  ~MidiIcon() override;

  void draw() override;
  // One step of the tap pulse per 1/60 s.
  void update() override;
  bool isAnimating() const override { return animating; }
  bool touchDown(float x, float y, int id) override;
  // Only the touch that went down on the icon can tap it.
  void touchUp(float x, float y, int id) override;

  float size = 32;  // diameter of the disc in its own units
  bool touching = false;
  int frame = 0;
  bool animating = false;
  std::shared_ptr<Vbo> vbo;  // the disc, built on the first draw
  std::function<void()> onTap;

 private:
  int touchId = -1;
};
