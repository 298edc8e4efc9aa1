#pragma once

#include <functional>

#include "framework/ui/Layer.h"

class Modal;

// The dimming layer behind a shown Modal: it covers the whole surface
// (wherever its parent lies on it), fades to black
// at alpha 0.5 over ten frames and swallows every touch that reaches it,
// reporting each through `clicked` (the modal closes itself there). Hidden and
// not interactive until shown; after a close it fades out over ten frames,
// hides and calls `underlayDone`. Main thread only.
class Underlay : public Layer {
 public:
  explicit Underlay(Graphics& g);
  // Tells the modal it belonged to that it is gone.
  ~Underlay() override;

  void draw() override;
  bool touchDown(float x, float y, int id) override;
  // Steps the fade by 0.1 a frame.
  void update() override;
  bool isAnimating() const override { return shown ? fade < 1 : fade > 0; }
  // Starts the fade-in from 0 and covers the surface; needs a parent to
  // place itself in.
  virtual void show();
  // Places the layer over the whole surface, in its parent's coordinates.
  void coverSurface();

  std::function<void()> clicked;
  bool shown = false;  // fading in (true) or out (false)
  std::function<void()> underlayDone = [] {};
  float fade = 0;  // 0 invisible .. 1 fully dimmed

 private:
  friend class Modal;
  Modal* modal = nullptr;  // the modal that made this underlay, while both live
};
