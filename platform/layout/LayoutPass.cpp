#include "platform/layout/LayoutPass.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace flex {

std::atomic<std::uint64_t> LayoutPass::passCount{0};

namespace {

// Clamps to max, then min (min wins when they cross), never below `floor`
// (the box's padding). NaN stays NaN.
float bound(float v, float lo, float hi, float floor) {
  if (!isDefined(v)) return v;
  if (isDefined(hi)) v = std::min(v, hi);
  if (isDefined(lo)) v = std::max(v, lo);
  return std::max(v, floor);
}

float orZero(float v) { return isDefined(v) ? v : 0.0f; }

bool sameLength(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Rounds half up to whole device pixels, forgiving float noise near the
// integers and near the half.
double roundToGrid(double value, double scale) {
  constexpr double eps = 0.0001;
  double scaled = value * scale;
  double fraction = scaled - std::floor(scaled);
  if (fraction < eps) {
    scaled = std::floor(scaled);
  } else if (fraction > 1.0 - eps) {
    scaled = std::ceil(scaled);
  } else {
    scaled = std::floor(scaled) + (fraction > 0.5 - eps ? 1.0 : 0.0);
  }
  return scaled / scale;
}

struct Padding {
  float left, top, right, bottom;
};

Padding resolvePadding(const Style& s, float base) {
  return {resolveEdge(s.padding, Edge::Left, base), resolveEdge(s.padding, Edge::Top, base),
          resolveEdge(s.padding, Edge::Right, base), resolveEdge(s.padding, Edge::Bottom, base)};
}

}  // namespace

void LayoutPass::run(Node& root, float availableWidth, float availableHeight) {
  const Style& s = root.style_;
  // The root has no containing box: percent margins and paddings give 0.
  const float ml = resolveEdge(s.margin, Edge::Left, kUndefined);
  const float mt = resolveEdge(s.margin, Edge::Top, kUndefined);
  const float mr = resolveEdge(s.margin, Edge::Right, kUndefined);
  const float mb = resolveEdge(s.margin, Edge::Bottom, kUndefined);
  Size given;
  // A root without a size of its own fills what is available.
  if (!isDefined(s.width.resolve(availableWidth)) && isDefined(availableWidth)) {
    given.width = availableWidth - ml - mr;
  }
  if (!isDefined(s.height.resolve(availableHeight)) && isDefined(availableHeight)) {
    given.height = availableHeight - mt - mb;
  }
  ++passCount;
  const Size size = layoutNode(root, given, availableWidth, availableHeight, true);
  root.computed_ = {ml, mt, size.width, size.height};
  const float scale = root.config_->pointScaleFactor;
  if (scale > 0) {
    roundToPixels(root, 0.0, 0.0, scale);
  } else {
    // No snapping: publish the exact results.
    struct Copy {
      static void all(Node& n) {
        n.rounded_ = n.computed_;
        for (Node* c : n.children_) all(*c);
      }
    };
    Copy::all(root);
  }
}

LayoutPass::Size LayoutPass::layoutNode(Node& node, Size given, float cbWidth, float cbHeight,
                                        bool place) {
  if (place) return computeNode(node, given, cbWidth, cbHeight, true);
  // Sizing only: the same question within one pass gets the same answer.
  const float in[4] = {given.width, given.height, cbWidth, cbHeight};
  for (const Node::Measurement& m : node.measurements_) {
    if (m.pass == passCount && std::equal(in, in + 4, m.in, sameLength)) return {m.width, m.height};
  }
  const Size size = computeNode(node, given, cbWidth, cbHeight, false);
  Node::Measurement& slot = node.measurements_[node.nextMeasurement_];
  node.nextMeasurement_ = (node.nextMeasurement_ + 1) % node.measurements_.size();
  slot = {passCount, {in[0], in[1], in[2], in[3]}, size.width, size.height};
  return size;
}

LayoutPass::Size LayoutPass::computeNode(Node& node, Size given, float cbWidth, float cbHeight, bool place) {
  const Style& s = node.style_;
  const bool row = s.direction == Direction::Row;
  const Padding pad = resolvePadding(s, cbWidth);
  const float padW = pad.left + pad.right;
  const float padH = pad.top + pad.bottom;
  const float minW = s.minWidth.resolve(cbWidth), maxW = s.maxWidth.resolve(cbWidth);
  const float minH = s.minHeight.resolve(cbHeight), maxH = s.maxHeight.resolve(cbHeight);

  // Own size, where the parent or the style fixes it.
  float width = isDefined(given.width) ? given.width : bound(s.width.resolve(cbWidth), minW, maxW, padW);
  float height =
      isDefined(given.height) ? given.height : bound(s.height.resolve(cbHeight), minH, maxH, padH);
  if (isDefined(s.aspectRatio)) {
    if (isDefined(width) && !isDefined(height)) {
      height = bound(width / s.aspectRatio, minH, maxH, padH);
    } else if (isDefined(height) && !isDefined(width)) {
      width = bound(height * s.aspectRatio, minW, maxW, padW);
    }
  }

  float innerW = width - padW;  // NaN while the width is indefinite
  float innerH = height - padH;
  float& innerMain = row ? innerW : innerH;
  float& innerCross = row ? innerH : innerW;
  const float padMainLead = row ? pad.left : pad.top;
  const float padCrossLead = row ? pad.top : pad.left;
  const bool stretch = s.alignItems == Align::Stretch;

  // 1. Flex base size and hypothetical main size of every child.
  std::vector<Item> items;
  items.reserve(node.children_.size());
  for (Node* child : node.children_) {
    const Style& cs = child->style_;
    Item it;
    it.node = child;
    const float ml = resolveEdge(cs.margin, Edge::Left, innerW);
    const float mt = resolveEdge(cs.margin, Edge::Top, innerW);
    const float mr = resolveEdge(cs.margin, Edge::Right, innerW);
    const float mb = resolveEdge(cs.margin, Edge::Bottom, innerW);
    const Padding cp = resolvePadding(cs, innerW);
    it.marginLead[0] = row ? ml : mt;
    it.marginTrail[0] = row ? mr : mb;
    it.marginLead[1] = row ? mt : ml;
    it.marginTrail[1] = row ? mb : mr;
    it.padMain = row ? cp.left + cp.right : cp.top + cp.bottom;
    it.padCross = row ? cp.top + cp.bottom : cp.left + cp.right;
    const float cMinW = cs.minWidth.resolve(innerW), cMaxW = cs.maxWidth.resolve(innerW);
    const float cMinH = cs.minHeight.resolve(innerH), cMaxH = cs.maxHeight.resolve(innerH);
    it.minMain = row ? cMinW : cMinH;
    it.maxMain = row ? cMaxW : cMaxH;
    it.minCross = row ? cMinH : cMinW;
    it.maxCross = row ? cMaxH : cMaxW;
    const float styleMain = row ? cs.width.resolve(innerW) : cs.height.resolve(innerH);
    it.styleCross = bound(row ? cs.height.resolve(innerH) : cs.width.resolve(innerW), it.minCross,
                          it.maxCross, it.padCross);

    if (isDefined(styleMain)) {
      it.base = styleMain;
    } else {
      // Content size along the main axis, with the cross size known so far
      // (its own, or the stretched line) so an aspect ratio can carry over.
      float crossKnown = it.styleCross;
      if (!isDefined(crossKnown) && stretch && isDefined(innerCross)) {
        crossKnown = bound(innerCross - it.crossMargins(), it.minCross, it.maxCross, it.padCross);
      }
      const Size measured =
          layoutNode(*child, row ? Size{kUndefined, crossKnown} : Size{crossKnown, kUndefined}, innerW,
                     innerH, false);
      it.base = row ? measured.width : measured.height;
    }
    it.hypothetical = bound(it.base, it.minMain, it.maxMain, it.padMain);
    items.push_back(it);
  }

  // 2. A container without a main size takes the sum of its children.
  if (!isDefined(innerMain)) {
    float sum = 0;
    for (const Item& it : items) sum += it.outerMain(it.hypothetical);
    if (row) {
      width = bound(sum + padW, minW, maxW, padW);
      innerW = width - padW;
    } else {
      height = bound(sum + padH, minH, maxH, padH);
      innerH = height - padH;
    }
  }

  // 3. Grow or shrink the children into the main size.
  resolveFlexibleLengths(items, innerMain);

  // 4. Cross sizes.
  for (Item& it : items) {
    const float ratio = it.node->style_.aspectRatio;
    if (isDefined(it.styleCross)) {
      it.cross = it.styleCross;
    } else if (isDefined(ratio)) {
      // A box with an aspect ratio keeps it rather than stretch.
      it.cross = bound(row ? it.target / ratio : it.target * ratio, it.minCross, it.maxCross, it.padCross);
    } else if (stretch && isDefined(innerCross)) {
      it.cross = bound(innerCross - it.crossMargins(), it.minCross, it.maxCross, it.padCross);
    } else {
      const Size measured = layoutNode(
          *it.node, row ? Size{it.target, kUndefined} : Size{kUndefined, it.target}, innerW, innerH, false);
      it.cross = bound(row ? measured.height : measured.width, it.minCross, it.maxCross, it.padCross);
    }
  }
  if (!isDefined(innerCross)) {
    // The line is as thick as its thickest child; stretched children then
    // fill the line.
    float line = 0;
    for (const Item& it : items) line = std::max(line, it.cross + it.crossMargins());
    if (row) {
      height = bound(line + padH, minH, maxH, padH);
      innerH = height - padH;
    } else {
      width = bound(line + padW, minW, maxW, padW);
      innerW = width - padW;
    }
    if (stretch) {
      for (Item& it : items) {
        if (!isDefined(it.styleCross) && !isDefined(it.node->style_.aspectRatio)) {
          it.cross = bound(innerCross - it.crossMargins(), it.minCross, it.maxCross, it.padCross);
        }
      }
    }
  }

  // 5. Main-axis positions.
  const float count = static_cast<float>(items.size());
  float used = 0;
  for (const Item& it : items) used += it.outerMain(it.target);
  const float free = innerMain - used;
  float leading = 0, between = 0;
  switch (s.justify) {
    case Justify::FlexStart: break;
    case Justify::Center: leading = free / 2; break;
    case Justify::FlexEnd: leading = free; break;
    case Justify::SpaceBetween:
      if (free > 0 && items.size() > 1) between = free / (count - 1);
      break;
    case Justify::SpaceAround:
      if (free > 0) {
        between = free / count;
        leading = between / 2;
      } else {
        leading = free / 2;
      }
      break;
    case Justify::SpaceEvenly:
      if (free > 0) {
        between = free / (count + 1);
        leading = between;
      } else {
        leading = free / 2;
      }
      break;
  }

  if (!place) return {orZero(width), orZero(height)};

  // 6. Cross-axis positions, then each child's own subtree at its final size.
  float cursor = padMainLead + leading;
  for (Item& it : items) {
    const float mainPos = cursor + it.marginLead[0];
    cursor += it.outerMain(it.target) + between;
    const float slack = innerCross - (it.cross + it.crossMargins());
    float offset = 0;
    if (s.alignItems == Align::Center) offset = slack / 2;
    if (s.alignItems == Align::FlexEnd) offset = slack;
    const float crossPos = padCrossLead + it.marginLead[1] + offset;
    const float w = row ? it.target : it.cross;
    const float h = row ? it.cross : it.target;
    layoutNode(*it.node, Size{w, h}, innerW, innerH, true);
    it.node->computed_ = {row ? mainPos : crossPos, row ? crossPos : mainPos, w, h};
  }
  return {orZero(width), orZero(height)};
}

void LayoutPass::resolveFlexibleLengths(std::vector<Item>& items, float innerMain) {
  float sumHypothetical = 0;
  for (const Item& it : items) sumHypothetical += it.outerMain(it.hypothetical);
  const bool growing = sumHypothetical < innerMain;
  auto factor = [&](const Item& it) {
    return growing ? it.node->style_.flexGrow : it.node->style_.flexShrink;
  };

  // Inflexible children keep their hypothetical size.
  for (Item& it : items) {
    it.target = it.hypothetical;
    it.frozen = factor(it) == 0 || (growing && it.base > it.hypothetical) ||
                (!growing && it.base < it.hypothetical);
  }
  auto freeSpace = [&] {
    float taken = 0;
    for (const Item& it : items) taken += it.outerMain(it.frozen ? it.target : it.base);
    return innerMain - taken;
  };
  const float initialFree = freeSpace();

  // Each round freezes at least one child, so this ends.
  while (true) {
    bool anyUnfrozen = false;
    float sumFactors = 0, sumScaled = 0;
    for (const Item& it : items) {
      if (it.frozen) continue;
      anyUnfrozen = true;
      sumFactors += factor(it);
      sumScaled += factor(it) * std::max(0.0f, it.base - it.padMain);
    }
    if (!anyUnfrozen) break;

    float remaining = freeSpace();
    // Factors summing below 1 hand out only that share of the space.
    if (sumFactors < 1) {
      const float share = initialFree * sumFactors;
      if (std::fabs(share) < std::fabs(remaining)) remaining = share;
    }

    float totalViolation = 0;
    for (Item& it : items) {
      if (it.frozen) continue;
      float t = it.base;
      if (growing) {
        t += remaining * factor(it) / sumFactors;
      } else if (sumScaled > 0) {
        // Shrinking is in proportion to factor times the content-box basis.
        t += remaining * factor(it) * std::max(0.0f, it.base - it.padMain) / sumScaled;
      }
      const float clamped = bound(t, it.minMain, it.maxMain, it.padMain);
      it.target = clamped;
      it.violation = clamped - t;
      totalViolation += it.violation;
    }
    for (Item& it : items) {
      if (it.frozen) continue;
      if (totalViolation == 0 || (totalViolation > 0 && it.violation > 0) ||
          (totalViolation < 0 && it.violation < 0)) {
        it.frozen = true;
      }
    }
  }
}

void LayoutPass::roundToPixels(Node& node, double absLeft, double absTop, double scale) {
  const Node::Box& c = node.computed_;
  const double left = absLeft + c.left;
  const double top = absTop + c.top;
  // Edges snap in surface space so neighbours meet without gaps; positions
  // stay relative to the parent.
  node.rounded_.left = static_cast<float>(roundToGrid(c.left, scale));
  node.rounded_.top = static_cast<float>(roundToGrid(c.top, scale));
  node.rounded_.width =
      static_cast<float>(roundToGrid(left + c.width, scale) - roundToGrid(left, scale));
  node.rounded_.height =
      static_cast<float>(roundToGrid(top + c.height, scale) - roundToGrid(top, scale));
  for (Node* child : node.children_) roundToPixels(*child, left, top, scale);
}

}  // namespace flex
