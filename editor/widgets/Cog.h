#pragma once

#include <functional>
#include <memory>

#include "framework/ui/Layer.h"

class SvgVbo;

// The settings icon "cog.svg", drawn in the current colour and scaled to the
// layer's width. Every touch that reaches it starts a pulse; lifting the
// finger inside the layer completes a tap. Main thread only.
class Cog : public Layer {
 public:
  explicit Cog(Graphics& g);
  ~Cog() override;

  void draw() override;
  // One step of the tap pulse per 1/60 s.
  void update() override;
  bool isAnimating() const override { return animating; }
  bool touchDown(float x, float y, int id) override;
  // Only the touch that went down on the icon can tap it.
  void touchUp(float x, float y, int id) override;

  std::shared_ptr<SvgVbo> icon;
  float iconSize = 0;  // the icon's own width; treated as square
  bool touching = false;
  int frame = 0;  // pulse step, 0 to 20
  bool animating = false;
  std::function<void()> onTap;

 private:
  int touchId = -1;
};
