#pragma once

#include <functional>
#include <memory>

#include "framework/ui/Layer.h"

class Global;
class Underlay;
class Vbo;

// The base of the editor's pop-up panels. The owner adds the modal (hidden)
// to the root layer once; `show` puts it above everything with an Underlay
// behind it that dims the screen, and `close` (a tap on the underlay, or the
// panel's own buttons) hides it at once, lets the dimming fade out and calls
// `modalDone`. Derived panels build their children in their constructors,
// place them in doLayout and call sizeToContent last. The panel background is
// a rounded rectangle in Global::bgColor with a white outline reaching
// 2 x cornerRadius beyond the modal's rectangle. Main thread only.
class Modal : public Layer {
 public:
  Modal(Global& global, Graphics& g);
  // Also deletes the underlay, which would otherwise stay in the tree with a
  // callback into this modal.
  ~Modal() override;

  void draw() override;
  // A shown modal swallows the touches on its own area that no child takes.
  bool touchDown(float x, float y, int id) override;
  void touchMoved(float x, float y, int id) override;
  void touchUp(float x, float y, int id) override;
  // On the first show the underlay joins the modal's parent and the modal is
  // moved in front of it; then the underlay fades in and the modal is shown
  // and sized to its children.
  virtual void show();
  // Hides the modal, starts the underlay's fade-out, then calls modalDone
  // (which may delete the modal).
  void close();
  // Sizes the modal to its children's extent (whole pixels) and the underlay
  // to its parent; the background is rebuilt at the next draw.
  void sizeToContent();

  Underlay* underlay;  // owned here until the first show, then by the tree
  std::shared_ptr<Vbo> background;
  Global& global;
  bool drawBackground = true;
  std::function<void()> modalDone = [] {};

 private:
  void buildBackground();
};
