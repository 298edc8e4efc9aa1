#pragma once

#include "framework/ui/Layer.h"

// A clipping, touchable layer whose one child, `content`, scrolls vertically:
// the finger drags it (damped when pulled past an end), on release it keeps
// moving with decaying inertia and springs back past either end. An optional
// thin scrollbar on the right brightens while touched and fades once the
// content rests. All factors are per frame of the 60-frame-a-second loop.
// Main thread only.
class Scroller : public Layer {
 public:
  explicit Scroller(Graphics& g);
  ~Scroller() override = default;

  // The layer's position must already be set in content coordinates; the
  // content adopts (and deletes) it and grows to hold it.
  void addContent(Layer* layer);
  // After a relayout of the content: its height becomes the last child's
  // bottom (the last child is taken to be the lowest).
  void contentUpdated();
  // Deletes the content's children; the content height becomes 0 and the
  // scroll offset stays.
  void clear() override;
  // Parent space, outside the clip; only when the content is taller than
  // the scroller.
  void drawScrollbar();

  // The scroller's own rectangle when its colour is not fully transparent.
  void draw() override;
  void touchOver(float x, float y) override;
  bool touchDown(float x, float y, int id) override;
  void touchMoved(float x, float y, int id) override;
  void touchUp(float x, float y, int id) override;
  // A wheel turn: `dy` > 0 moves the content down (towards its start), with
  // the same inertia as a flick.
  void mouseScrolled(float x, float y, float dx, float dy) override;
  // Inertia, spring-back and scrollbar fade.
  void update() override;
  bool isAnimating() const override;
  void _draw() override;

  bool showScrollbar = false;
  // False keeps the scrollbar at alpha 0.25.
  bool fadeScrollbar = true;
  // Its y is the scroll offset (0 at the top, negative when scrolled down),
  // its height the content height; its x stays 0.
  Layer* content;
  bool touching = false;
  float lastTouchY = 0;
  // Pixels per frame.
  float velocity = 0;
  // Adding content and contentUpdated leave the content height alone.
  bool fixedContentHeight = false;
  // 0..1, drives the scrollbar's brightness.
  float scrollbarActivity = 0;
};
