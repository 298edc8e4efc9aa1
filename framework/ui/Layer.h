#pragma once

#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "framework/graphics/Rectf.h"
#include "framework/ui/ScopedMask.h"

struct Graphics;
class LayerWalkGuard;

// A rectangle of the UI tree, in its parent's coordinates (pixels, y down),
// with owned children. Every point handed to draw and the touch hooks is in
// the PARENT's space, like the layer's own x and y: a layer hit-tests with the
// point unchanged and subtracts x, y to reach its own space. Children are
// drawn first to last and offered touches last to first.
//
// Handlers may add, remove or delete layers while a walk is running: a walk
// visits the children that were there when it reached the layer and are
// still there, and stops at once when the walking layer itself is deleted.
// Main thread only.
class Layer : public Rectf {
 public:
  Layer(Graphics& g, std::string name);
  // Deletes the children, releases the touches this layer owns, leaves its
  // parent's child list and restores the mask it may still hold.
  virtual ~Layer();
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  // Own rectangle in `color` (parent space); nothing when a side is zero or
  // the colour is fully transparent.
  virtual void draw();
  // Deletes every child (and releases the touches their subtrees owned).
  virtual void clear();
  // Lays out the layer's own children.
  virtual void doLayout() {}
  virtual void touchOver(float x, float y) {
    (void)x;
    (void)y;
  }
  // Return true to keep the touch.
  virtual bool touchDown(float x, float y, int id);
  virtual void touchMoved(float x, float y, int id);
  virtual void touchUp(float x, float y, int id);
  virtual void mouseScrolled(float x, float y, float dx, float dy);
  // Once a frame, after the children's updates.
  virtual void update() {}
  // True while the layer's look changes from frame to frame on its own (a
  // glide, a fade, a pulse): the view keeps drawing while one shown layer is.
  virtual bool isAnimating() const { return false; }
  // This layer or a shown layer under it is animating.
  bool anyAnimating() const;
  // The topmost shown layer under the point (parent space) whose
  // `takesWheel` is set, or its nearest such ancestor; null when none.
  Layer* wheelTarget(float px, float py);
  // The recursive draw: hidden layers draw nothing; clipped layers scissor
  // their subtree to their absolute rectangle.
  virtual void _draw();

  // Takes ownership; the child must not be in another list.
  Layer* addChild(Layer* child);
  void addChildren(const std::vector<Layer*>& layers);
  // Hands the child back to the caller (not deleted); false when absent.
  bool removeChild(Layer* child);
  // Moves a child to the end of the list (drawn last, offered touches first).
  // Null means this layer within its own parent.
  void sendToFront(Layer* child = nullptr);
  Layer* getParent() { return parent; }
  Layer* getRoot();
  int getNumChildren() const { return static_cast<int>(children.size()); }
  // Null, with an error line, outside 0..count-1.
  Layer* getChild(int index);
  // The layer must have a child.
  Layer* getLastChild() { return children.back(); }
  // `r` moved by the offsets of every ancestor: surface pixels when `r` is
  // this layer's own rectangle.
  Rectf getAbsoluteRect(const Rectf& r) const;
  // doLayout on this layer, then on the subtree, parents first.
  void layoutSelfAndChildren();
  void maskOn();
  void maskOff();
  void pushMask();
  void positionToRightOf(const Layer* other, float gap);

  // Walks called by the event dispatcher on the root; points in the parent
  // space (surface pixels at the root).
  void _update();
  bool _touchDown(float x, float y, int id);
  void _touchMoved(float x, float y, int id);
  void _touchUp(float x, float y, int id);

  std::string name;
  glm::vec4 color{1, 1, 1, 1};
  bool interactive = false;
  // Wheel turns over the layer reach its mouseScrolled.
  bool takesWheel = false;
  bool visible = true;
  bool clipToBounds = false;
  Graphics& g;
  Layer* parent = nullptr;
  std::vector<Layer*> children;
  ScopedMask mask;

 private:
  friend class LayerWalkGuard;

  void releaseTouches();

  // Walks under way on this layer (stack objects), told when it is deleted.
  LayerWalkGuard* walkGuards = nullptr;
};
