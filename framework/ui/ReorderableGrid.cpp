#include "framework/ui/ReorderableGrid.h"

#include <algorithm>

#include "framework/core/Log.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/ScopedAlphaBlend.h"

ReorderableGrid::ReorderableGrid(Graphics& graphics) : Layer(graphics, "reorderable grid") {
  interactive = true;
  set(0, 0, static_cast<float>(graphics.width), static_cast<float>(graphics.height));
}

void ReorderableGrid::addItem(ReorderableItem* item) {
  items.push_back(item);
  addChild(item);
}

void ReorderableGrid::doLayout(int columns) {
  slots.clear();
  if (items.empty()) return;
  columns = std::max(columns, 1);
  const int n = static_cast<int>(items.size());
  const int rows = (n + columns - 1) / columns;
  const float p = static_cast<float>(padding);
  const float cellWidth = (width - p * static_cast<float>(columns - 1)) / static_cast<float>(columns);
  const float cellHeight = (height - p * static_cast<float>(rows - 1)) / static_cast<float>(rows);
  for (int i = 0; i < n; ++i) {
    const int column = i % columns;
    const int row = i / columns;
    slots.emplace_back(static_cast<float>(column) * (cellWidth + p), static_cast<float>(row) * (cellHeight + p),
                       cellWidth, cellHeight);
  }
  for (ReorderableItem* item : items) {
    // Slots of items added after a setOrder still name distinct slots below n.
    if (item->slot < 0 || item->slot >= n) continue;
    item->set(slots[static_cast<size_t>(item->slot)]);
    item->target = slots[static_cast<size_t>(item->slot)];
  }
}

void ReorderableGrid::setOrder(const std::vector<int>& order) {
  if (slots.size() < order.size()) {
    Log::d() << "Error! trying to set positions before laying out!";
    return;
  }
  const int n = static_cast<int>(items.size());
  for (int id : order) {
    if (id < 0 || id >= n) return;  // a stored order that names no item
  }
  for (size_t i = 0; i < order.size(); ++i) {
    ReorderableItem* item = items[static_cast<size_t>(order[i])];
    item->slot = static_cast<int>(i);
    item->set(slots[i]);
    item->target = slots[i];
  }
}

void ReorderableGrid::setReordering(bool on) {
  reordering = on;
  for (ReorderableItem* item : items) {
    item->interactive = !on;
    // A drag cut off here would never see its release.
    if (!on && item->dragging) drop(item);
  }
}

std::vector<int> ReorderableGrid::getSlots() const {
  std::vector<int> order;
  order.reserve(items.size());
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    for (const ReorderableItem* item : items) {
      if (item->slot == i) {
        order.push_back(item->id);
        break;
      }
    }
  }
  return order;
}

void ReorderableGrid::draw() {
  ScopedAlphaBlend blend(g, true);
  g.pushMatrix();
  g.translate(x, y, 0);
  for (const Rectf& slot : slots) drawSlotPosition(slot);
  for (ReorderableItem* item : items) {
    if (!item->dragging) item->drawInGrid(g, reordering);
  }
  for (ReorderableItem* item : items) {
    if (item->dragging) item->drawInGrid(g, reordering);
  }
  g.popMatrix();
}

void ReorderableGrid::drawSlotPosition(const Rectf& slot) {
  if (!reordering) return;
  g.setColor(0, 0, 0, 0.1f);
  g.fill();
  g.drawRoundedRect(slot, 30);
}

bool ReorderableGrid::touchDown(float px, float py, int touch) {
  if (!reordering) return false;
  const glm::vec2 local(px - x, py - y);
  // A touch id that comes back while an item still holds it: the old touch
  // ended unseen, so its item is dropped first and one id never holds two.
  for (ReorderableItem* item : items) {
    if (item->dragging && item->touchId == touch) drop(item);
  }
  for (ReorderableItem* item : items) {
    if (item->inside(local)) {
      item->touchStart = local;
      item->touchId = touch;
      item->dragging = true;
      return true;
    }
  }
  return false;
}

void ReorderableGrid::touchMoved(float px, float py, int touch) {
  if (!reordering) return;
  const glm::vec2 local(px - x, py - y);
  const size_t n = items.size();
  // Items added after the last layout have no slot to move into yet.
  const bool laidOut = slots.size() == n;
  std::vector<std::pair<int, int>> moves;  // (id, new slot); empty unless a move is noted
  for (ReorderableItem* item : items) {
    if (!item->dragging || item->touchId != touch) continue;
    item->x = local.x - item->touchStart.x + item->target.x;
    item->y = local.y - item->touchStart.y + item->target.y;
    if (!laidOut) continue;
    for (size_t s = 0; s < slots.size(); ++s) {
      if (static_cast<int>(s) != item->slot && slots[s].inside(local)) {
        moves.emplace_back(item->id, static_cast<int>(s));
        break;
      }
    }
  }
  if (moves.empty()) return;

  std::vector<int> order(n, -1);
  for (auto [id, slot] : moves) order[static_cast<size_t>(slot)] = id;
  std::vector<int> remaining = getSlots();
  std::erase_if(remaining, [&](int id) {
    return std::any_of(moves.begin(), moves.end(), [id](auto move) { return move.first == id; });
  });
  auto next = remaining.begin();
  for (int& entry : order) {
    if (entry == -1 && next != remaining.end()) entry = *next++;
  }
  // Every entry is an id unless two moves shared a slot, which one touch id
  // holding one item at a time rules out; the guard keeps indexes in range.
  if (std::find(order.begin(), order.end(), -1) != order.end()) return;

  for (size_t j = 0; j < n; ++j) {
    ReorderableItem* item = items[static_cast<size_t>(order[j])];
    item->slot = static_cast<int>(j);
    if (!item->dragging) item->target = slots[j];
  }
  if (onReorder) {
    auto report = onReorder;  // the callback may replace or destroy the grid's copy
    report(order);
  }
}

void ReorderableGrid::touchUp(float px, float py, int touch) {
  (void)px;
  (void)py;
  if (!reordering) return;
  for (ReorderableItem* item : items) {
    if (item->dragging && item->touchId == touch) drop(item);
  }
}

void ReorderableGrid::drop(ReorderableItem* item) {
  item->dragging = false;
  item->touchId = -1;
  if (item->slot >= 0 && item->slot < static_cast<int>(slots.size())) {
    item->target = slots[static_cast<size_t>(item->slot)];
  }
}
