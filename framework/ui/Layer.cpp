/*
 * Implements the layer tree: child ownership, the recursive draw, update, layout and touch walks,
 * wheel targeting, and touch focus kept in the graphics' focusedLayers map. Each walk puts a
 * LayerWalkGuard on the stack for the layer it walks. The layer's destructor flags every such
 * guard, and walkChildren checks that flag after each visit, so a handler that deletes the walking
 * layer ends the walk before the layer is read again. Walks iterate a snapshot of the child list
 * and skip children removed meanwhile. Touch downs are offered front to back and record the layer
 * that gets focus; moves and ups at the root go straight to that layer.
 */
#include "framework/ui/Layer.h"

#include <algorithm>
#include <array>
#include <iostream>

#include "framework/core/Log.h"
#include "framework/graphics/Graphics.h"

// A walk in progress on one layer. Guards nest like the stack frames that
// hold them; the layer's destructor marks every guard still registered.
class LayerWalkGuard {
 public:
  // Pushes itself onto the layer's guard list; the guards form a singly linked stack through
  // next_.
  explicit LayerWalkGuard(Layer* layer) : layer_(layer), next_(layer->walkGuards) {
    layer->walkGuards = this;
  }
  ~LayerWalkGuard() {
    // A deleted layer has already emptied its list and is freed memory, so the pop is skipped.
    if (!deleted) layer_->walkGuards = next_;
  }
  LayerWalkGuard(const LayerWalkGuard&) = delete;
  LayerWalkGuard& operator=(const LayerWalkGuard&) = delete;

  static void layerDeleted(Layer* layer) {
    // Flags every guard of the layer, innermost first, then empties the list so that no guard's
    // destructor writes to the layer.
    for (LayerWalkGuard* g = layer->walkGuards; g != nullptr; g = g->next_) g->deleted = true;
    layer->walkGuards = nullptr;
  }

  bool deleted = false;

 private:
  Layer* layer_;
  LayerWalkGuard* next_;
};

namespace {

// The children of a layer as a walk found them, kept on the stack for the
// usual child counts so that walking allocates nothing.
class ChildSnapshot {
 public:
  explicit ChildSnapshot(const std::vector<Layer*>& children) : size_(children.size()) {
    // Up to 32 children are copied into the inline array; a list of 40 goes into heap_ instead.
    if (size_ <= inline_.size()) {
      std::copy(children.begin(), children.end(), inline_.begin());
      data_ = inline_.data();
    } else {
      heap_ = children;
      data_ = heap_.data();
    }
  }
  size_t size() const { return size_; }
  Layer* operator[](size_t i) const { return data_[i]; }

 private:
  std::array<Layer*, 32> inline_;  // only the first size_ entries are set
  std::vector<Layer*> heap_;
  Layer** data_ = nullptr;
  size_t size_;
};

enum class Order { FirstToLast, LastToFirst };

// How a walk over a layer's children ended.
enum class Walk {
  Done,     // every child was visited
  Stopped,  // a visit asked to stop
  Deleted,  // the walking layer was deleted during a visit
};

// Visits the children that `layer` had when the walk reached it and that are
// still its children when their turn comes. `visit` returns true to stop.
// After Walk::Deleted the layer must not be touched again.
template <typename Visit>
Walk walkChildren(Layer& layer, const LayerWalkGuard& self, Order order, Visit visit) {
  const ChildSnapshot snapshot(layer.children);
  const size_t count = snapshot.size();
  for (size_t k = 0; k < count; ++k) {
    Layer* child = snapshot[order == Order::FirstToLast ? k : count - 1 - k];
    // A child that an earlier visit removed or deleted is no longer in the list and is skipped;
    // one that was re-added meanwhile is still visited.
    if (std::find(layer.children.begin(), layer.children.end(), child) == layer.children.end()) continue;
    const bool stop = visit(child);
    // Checked right after each visit, before the next lookup reads layer.children, which may
    // already be freed.
    if (self.deleted) return Walk::Deleted;
    if (stop) return Walk::Stopped;
  }
  return Walk::Done;
}

}  // namespace

Layer::Layer(Graphics& graphics, std::string layerName) : name(std::move(layerName)), g(graphics) {}

Layer::~Layer() {
  // Flags running walks first, so that frames still on the stack stop before they read this layer
  // again.
  LayerWalkGuard::layerDeleted(this);
  Layer::clear();
  releaseTouches();
  // Leaving the parent's list makes a walk over the parent skip this pointer at its membership
  // check.
  if (parent != nullptr) parent->removeChild(this);
  mask.stopMask();
}

void Layer::releaseTouches() {
  // Drops every touch id this layer owns, so a later move or up at the root no longer reaches it.
  std::erase_if(g.focusedLayers, [this](const auto& entry) { return entry.second == this; });
}

void Layer::draw() {
  if (width != 0 && height != 0 && color.a > 0) {
    g.setColor(color);
    g.drawRect(*this);
  }
}

void Layer::clear() {
  // Detach the whole list first: destructors that run below, and walks that
  // resume afterwards, see no stale entry.
  std::vector<Layer*> doomed;
  doomed.swap(children);
  for (Layer* child : doomed) {
    // Releases the touches of the direct children; deeper owners release theirs in their own
    // destructors through releaseTouches.
    std::erase_if(g.focusedLayers, [child](const auto& entry) { return entry.second == child; });
  }
  for (Layer* child : doomed) {
    // With parent cleared, the child's destructor does not search this list, which is already
    // empty.
    child->parent = nullptr;
    delete child;
  }
}

bool Layer::touchDown(float x, float y, int id) {
  (void)x;
  (void)y;
  (void)id;
  return false;
}

void Layer::touchMoved(float x, float y, int id) {
  (void)x;
  (void)y;
  (void)id;
}

void Layer::touchUp(float x, float y, int id) {
  (void)x;
  (void)y;
  (void)id;
}

void Layer::mouseScrolled(float x, float y, float dx, float dy) {
  (void)x;
  (void)y;
  (void)dx;
  (void)dy;
}

Layer* Layer::addChild(Layer* child) {
  child->parent = this;
  children.push_back(child);
  return child;
}

void Layer::addChildren(const std::vector<Layer*>& layers) {
  for (Layer* layer : layers) addChild(layer);
}

bool Layer::removeChild(Layer* child) {
  auto it = std::find(children.begin(), children.end(), child);
  if (it == children.end()) return false;
  children.erase(it);
  child->parent = nullptr;
  return true;
}

void Layer::sendToFront(Layer* child) {
  if (child == nullptr) {
    // With no child given, the layer asks its own parent; at the root nothing happens.
    if (parent != nullptr) parent->sendToFront(this);
    return;
  }
  if (children.empty() || children.back() == child) return;
  auto it = std::find(children.begin(), children.end(), child);
  if (it == children.end()) {
    std::cout << "Couldn't find child in sendLayerToFront " << child->name << std::endl;
    return;
  }
  // rotate moves the child to the end and shifts the ones after it down by one: [a, b, c, d] with
  // b becomes [a, c, d, b].
  std::rotate(it, it + 1, children.end());
}

Layer* Layer::getRoot() {
  Layer* layer = this;
  while (layer->parent != nullptr) layer = layer->parent;
  return layer;
}

Layer* Layer::getChild(int index) {
  if (index < 0 || index >= getNumChildren()) {
    Log::e() << "Couldn't find child of " << name << " at index " << index;
    return nullptr;
  }
  return children[static_cast<size_t>(index)];
}

Rectf Layer::getAbsoluteRect(const Rectf& r) const {
  Rectf out = r;
  // Starts at the parent because the layer's own x, y are already in parent space: r at (5, 5)
  // under ancestors at (10, 0) and (0, 20) becomes (15, 25).
  for (const Layer* p = parent; p != nullptr; p = p->parent) {
    out.x += p->x;
    out.y += p->y;
  }
  return out;
}

void Layer::layoutSelfAndChildren() {
  LayerWalkGuard self(this);
  // A layout that deletes this layer ends the call before the children are reached.
  doLayout();
  if (self.deleted) return;
  walkChildren(*this, self, Order::FirstToLast, [](Layer* child) {
    child->layoutSelfAndChildren();
    return false;
  });
}

void Layer::maskOn() { g.maskOn(getAbsoluteRect(*this)); }

void Layer::maskOff() { g.maskOff(); }

void Layer::pushMask() { mask.startMask(g, getAbsoluteRect(*this)); }

void Layer::positionToRightOf(const Layer* other, float gap) {
  x = other->x + other->width + gap;
  y = other->y;
}

void Layer::_draw() {
  if (!visible) return;
  LayerWalkGuard self(this);
  // Kept in a local because the matrix and mask calls below still need the graphics after a visit
  // has deleted this layer.
  Graphics& graphics = g;  // outlives this layer
  if (clipToBounds) pushMask();
  // Zero offsets skip the push, translate and pop; draw itself runs before the translate, in
  // parent space, and only the children see the shifted origin.
  const bool moved = x != 0 || y != 0;
  if (moved) graphics.pushMatrix();
  draw();
  if (!self.deleted) {
    if (moved) graphics.translate(x, y, 0);
    walkChildren(*this, self, Order::FirstToLast, [](Layer* child) {
      child->_draw();
      return false;
    });
  }
  if (moved) graphics.popMatrix();
  // A layer deleted while drawing restored its mask in its destructor.
  if (!self.deleted && clipToBounds) mask.stopMask();
}

bool Layer::anyAnimating() const {
  if (!visible) return false;
  // Hidden subtrees never count, so a hidden animating layer does not keep the view drawing.
  if (isAnimating()) return true;
  for (const Layer* child : children)
    if (child->anyAnimating()) return true;
  return false;
}

Layer* Layer::wheelTarget(float px, float py) {
  if (!visible || !inside(px, py)) return nullptr;
  // The topmost shown child under the point decides: a pop-up over a list
  // keeps the wheel from it.
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    Layer* child = *it;
    // Only the topmost child containing the point is tried: if its subtree has no wheel taker, the
    // search falls back to this layer's own flag rather than to the siblings below it.
    if (!child->visible || !child->inside(px - x, py - y)) continue;
    if (Layer* found = child->wheelTarget(px - x, py - y)) return found;
    break;
  }
  return takesWheel ? this : nullptr;
}

void Layer::_update() {
  LayerWalkGuard self(this);
  const Walk walk = walkChildren(*this, self, Order::FirstToLast, [](Layer* child) {
    child->_update();
    return false;
  });
  // Children update before their parent; a parent deleted by a child's update skips its own
  // update.
  if (walk == Walk::Deleted) return;
  update();
}

bool Layer::_touchDown(float px, float py, int id) {
  if (!visible) return false;
  // A clipped layer refuses touches outside itself, so parts of its children that lie outside it
  // cannot take them.
  if (clipToBounds && !inside(px, py)) return false;
  LayerWalkGuard self(this);
  bool taken = false;
  const Walk walk = walkChildren(*this, self, Order::LastToFirst, [&](Layer* child) {
    taken = child->_touchDown(px - x, py - y, id);
    return taken;
  });
  // A child that took the touch, or the deletion of this layer, ends the offer here; otherwise
  // this layer may take the touch if it is interactive and hit.
  if (walk != Walk::Done) return taken;
  if (!interactive || !inside(px, py)) return false;
  // Focus is set before the hook runs and stays even when the hook returns false; a layer offered
  // the touch later may overwrite it.
  g.focusedLayers[id] = this;
  return touchDown(px, py, id);
}

void Layer::_touchMoved(float px, float py, int id) {
  if (!visible) return;
  // Only the root reads the focus map: a focused touch skips the tree walk and goes to its owner
  // alone, with the point moved into the owner's parent space by subtracting every ancestor's
  // offset.
  if (parent == nullptr) {
    auto owner = g.focusedLayers.find(id);
    if (owner != g.focusedLayers.end()) {
      Layer* layer = owner->second;
      for (const Layer* p = layer->parent; p != nullptr; p = p->parent) {
        px -= p->x;
        py -= p->y;
      }
      layer->touchMoved(px, py, id);
      return;
    }
  }
  LayerWalkGuard self(this);
  const Walk walk = walkChildren(*this, self, Order::LastToFirst, [&](Layer* child) {
    child->_touchMoved(px - x, py - y, id);
    return false;
  });
  if (walk == Walk::Deleted) return;
  // Without a focused owner, every hit interactive layer in the subtree gets the move, children
  // before their parent.
  if (interactive && inside(px, py)) touchMoved(px, py, id);
}

void Layer::_touchUp(float px, float py, int id) {
  if (!visible) return;
  Graphics& graphics = g;
  const bool isRoot = parent == nullptr;
  if (isRoot) {
    auto owner = graphics.focusedLayers.find(id);
    if (owner != graphics.focusedLayers.end()) {
      Layer* layer = owner->second;
      for (const Layer* p = layer->parent; p != nullptr; p = p->parent) {
        px -= p->x;
        py -= p->y;
      }
      layer->touchUp(px, py, id);
      // The touch ends here, so its id is free for the next touchDown.
      graphics.focusedLayers.erase(id);
      return;
    }
  }
  {
    LayerWalkGuard self(this);
    const Walk walk = walkChildren(*this, self, Order::LastToFirst, [&](Layer* child) {
      child->_touchUp(px - x, py - y, id);
      return false;
    });
    if (walk == Walk::Deleted) {
      // Even when the walk ends early, the root clears the id, so no stale owner receives later
      // events for it.
      if (isRoot) graphics.focusedLayers.erase(id);
      return;
    }
    // Unlike moves, every visible layer reached here gets touchUp, with no interactive or hit
    // test.
    touchUp(px, py, id);
    if (self.deleted) {
      if (isRoot) graphics.focusedLayers.erase(id);
      return;
    }
  }
  if (isRoot) graphics.focusedLayers.erase(id);
}
