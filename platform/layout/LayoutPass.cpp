/*
 * Computes one flexbox layout of a node tree by recursing top-down. run bumps the pass counter,
 * sizes the root from the available space and calls layoutNode. layoutNode either answers a
 * sizing-only question from the node's measurements of this pass or runs computeNode. computeNode
 * resolves the box's own size, measures each child's basis (recursing with place off), flexes the
 * main sizes and settles the cross sizes. When placing, it also positions each child and recurses
 * with place on. Unrounded results land in computed_, and a final walk publishes them to rounded_.
 */
#include "platform/layout/LayoutPass.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace flex {

// Starts at 0, the value Measurement uses for a slot never filled. run increments it before any
// lookup, so an empty slot never matches a live pass.
std::atomic<std::uint64_t> LayoutPass::passCount{0};

namespace {

// Clamps to max, then min (min wins when they cross), never below `floor`
// (the box's padding), and within kMaxLength. NaN stays NaN.
float bound(double v, float lo, float hi, float floor) {
  if (std::isnan(v)) return kUndefined;
  // Min is applied after max, so when they cross min wins: lo 50, hi 30 and v 40 give 30, then 50.
  // Undefined limits are skipped.
  if (isDefined(hi)) v = std::min(v, double(hi));
  if (isDefined(lo)) v = std::max(v, double(lo));
  // The padding floor comes last, so even a max below the padding cannot leave a negative content
  // box.
  return limitLength(std::max(v, double(floor)));
}

float orZero(float v) { return isDefined(v) ? v : 0.0f; }

// Undefined inputs are NaN, which never compares equal, so two NaNs must count as the same for a
// cached measurement of an indefinite size to match.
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
    // At scale 2, 1.3 scales to 2.6 and gives 1.5, while 1.2 scales to 2.4 and gives 1.0. A
    // fraction of exactly one half goes up, also for negatives: -0.5 gives 0.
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
  // An infinite available size is no size at all; a finite one is held
  // within kMaxLength like every other length.
  availableWidth = std::isfinite(availableWidth) ? limitLength(availableWidth) : kUndefined;
  availableHeight = std::isfinite(availableHeight) ? limitLength(availableHeight) : kUndefined;
  const Style& s = root.style_;
  // The root has no containing box: percent margins and paddings give 0.
  const float ml = resolveEdge(s.margin, Edge::Left, kUndefined);
  const float mt = resolveEdge(s.margin, Edge::Top, kUndefined);
  const float mr = resolveEdge(s.margin, Edge::Right, kUndefined);
  const float mb = resolveEdge(s.margin, Edge::Bottom, kUndefined);
  // Given stays undefined in a dimension the root's style sizes; resolveOwnSize then uses the
  // style with the available size as the percent base.
  Size given;
  // A root without a size of its own fills what is available.
  if (!isDefined(s.width.resolve(availableWidth)) && isDefined(availableWidth)) {
    // Margins come off the available size: 800 available with 10 on each side gives a 780 border
    // box.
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
  // The four slots are reused in rotation, so a fifth distinct question in one pass overwrites the
  // oldest answer.
  Node::Measurement& slot = node.measurements_[node.nextMeasurement_];
  node.nextMeasurement_ = (node.nextMeasurement_ + 1) % node.measurements_.size();
  slot = {passCount, {in[0], in[1], in[2], in[3]}, size.width, size.height};
  return size;
}

void LayoutPass::Container::setMain(float size) {
  if (row) {
    // The argument is a content size: padding is added before clamping, and the inner size comes
    // from the clamped result, so a max can leave the content box smaller than the content.
    width = bound(size + padW(), minW, maxW, padW());
    innerW = width - padW();
  } else {
    height = bound(size + padH(), minH, maxH, padH());
    innerH = height - padH();
  }
}

void LayoutPass::Container::setCross(float size) {
  if (row) {
    height = bound(size + padH(), minH, maxH, padH());
    innerH = height - padH();
  } else {
    width = bound(size + padW(), minW, maxW, padW());
    innerW = width - padW();
  }
}

LayoutPass::Size LayoutPass::computeNode(Node& node, Size given, float cbWidth, float cbHeight, bool place) {
  // The order matters. Children's percentages need the container's inner size, flexing needs a
  // main size, and aspect-ratio cross sizes need the flexed targets.
  Container box = resolveOwnSize(node, given, cbWidth, cbHeight);
  std::vector<Item> items;
  collectItems(node, box, items);
  if (!isDefined(box.innerMain())) sizeMainFromContent(box, items);
  resolveFlexibleLengths(items, box.innerMain());
  resolveCrossSizes(box, items);
  if (place) {
    float used = 0;
    for (const Item& it : items) used += it.outerMain(it.target);
    placeItems(box, items, distributeFreeSpace(box.style->justify, box.innerMain() - used, items.size()));
  }
  // A dimension still undefined reports 0; sizing-only calls return only this size and write no
  // positions.
  return {orZero(box.width), orZero(box.height)};
}

LayoutPass::Container LayoutPass::resolveOwnSize(const Node& node, Size given, float cbWidth, float cbHeight) {
  const Style& s = node.style_;
  Container box;
  box.style = &s;
  box.row = s.direction == Direction::Row;
  const Padding pad = resolvePadding(s, cbWidth);
  box.padLeft = pad.left;
  box.padTop = pad.top;
  box.padRight = pad.right;
  box.padBottom = pad.bottom;
  box.minW = s.minWidth.resolve(cbWidth);
  box.maxW = s.maxWidth.resolve(cbWidth);
  box.minH = s.minHeight.resolve(cbHeight);
  box.maxH = s.maxHeight.resolve(cbHeight);
  const float padW = box.padW(), padH = box.padH();
  // A size from the parent is used as it is; only a size from style is clamped by min, max and the
  // padding floor.
  box.width = isDefined(given.width) ? given.width : bound(s.width.resolve(cbWidth), box.minW, box.maxW, padW);
  box.height =
      isDefined(given.height) ? given.height : bound(s.height.resolve(cbHeight), box.minH, box.maxH, padH);
  // Aspect ratio only fills a missing dimension: width 200 with ratio 2 gives height 100, itself
  // clamped. With both or neither dimension known it does nothing here.
  if (isDefined(s.aspectRatio)) {
    if (isDefined(box.width) && !isDefined(box.height)) {
      box.height = bound(double(box.width) / s.aspectRatio, box.minH, box.maxH, padH);
    } else if (isDefined(box.height) && !isDefined(box.width)) {
      box.width = bound(double(box.height) * s.aspectRatio, box.minW, box.maxW, padW);
    }
  }
  box.innerW = box.width - padW;  // NaN while the width is indefinite
  box.innerH = box.height - padH;
  return box;
}

void LayoutPass::collectItems(const Node& node, const Container& box, std::vector<Item>& items) {
  const bool row = box.row;
  const float innerW = box.innerW, innerH = box.innerH;
  const bool stretch = box.style->alignItems == Align::Stretch;
  items.reserve(node.children_.size());
  for (Node* child : node.children_) {
    const Style& cs = child->style_;
    Item it;
    it.node = child;
    // Percent margins resolve against this container's content width; while that width is
    // indefinite (NaN), they count as 0.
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
    // A percent main size of an indefinite inner size resolves to NaN and falls through to
    // measuring, as if it were auto.
    const float styleMain = row ? cs.width.resolve(innerW) : cs.height.resolve(innerH);
    it.styleCross = bound(row ? cs.height.resolve(innerH) : cs.width.resolve(innerW), it.minCross,
                          it.maxCross, it.padCross);

    if (isDefined(styleMain)) {
      it.base = styleMain;
    } else {
      // Content size along the main axis, with the cross size known so far
      // (its own, or the stretched line) so an aspect ratio can carry over.
      float crossKnown = it.styleCross;
      if (!isDefined(crossKnown) && stretch && isDefined(box.innerCross())) {
        crossKnown = bound(box.innerCross() - it.crossMargins(), it.minCross, it.maxCross, it.padCross);
      }
      // A sizing-only call: the child's subtree is not placed, and the same question later in this
      // pass reuses the answer.
      const Size measured =
          layoutNode(*child, row ? Size{kUndefined, crossKnown} : Size{crossKnown, kUndefined}, innerW,
                     innerH, false);
      it.base = row ? measured.width : measured.height;
    }
    it.hypothetical = bound(it.base, it.minMain, it.maxMain, it.padMain);
    items.push_back(it);
  }
}

void LayoutPass::sizeMainFromContent(Container& box, const std::vector<Item>& items) {
  float sum = 0;
  for (const Item& it : items) sum += it.outerMain(it.hypothetical);
  box.setMain(sum);
}

void LayoutPass::resolveFlexibleLengths(std::vector<Item>& items, float innerMain) {
  float sumHypothetical = 0;
  for (const Item& it : items) sumHypothetical += it.outerMain(it.hypothetical);
  // The mode is chosen once, from the hypothetical sizes; equal sums count as shrinking.
  const bool growing = sumHypothetical < innerMain;
  // Factors may be as large as a float holds: the shares are worked out in
  // double precision, where their products and sums cannot overflow.
  auto factor = [&](const Item& it) -> double {
    return growing ? it.node->style_.flexGrow : it.node->style_.flexShrink;
  };

  // Inflexible children keep their hypothetical size.
  for (Item& it : items) {
    it.target = it.hypothetical;
    // A child whose max already pulled it below its base cannot grow, and one whose min pushed it
    // above its base cannot shrink, so both stay frozen at the hypothetical size.
    it.frozen = factor(it) == 0 || (growing && it.base > it.hypothetical) ||
                (!growing && it.base < it.hypothetical);
  }
  auto freeSpace = [&] {
    double taken = 0;
    for (const Item& it : items) taken += it.outerMain(it.frozen ? it.target : it.base);
    return double(innerMain) - taken;
  };
  const double initialFree = freeSpace();

  for (std::size_t round = 0; round < items.size(); ++round) {
    bool anyUnfrozen = false;
    double sumFactors = 0, sumScaled = 0;
    for (const Item& it : items) {
      if (it.frozen) continue;
      anyUnfrozen = true;
      sumFactors += factor(it);
      // The shrink weight uses the content-box basis, so a child that is all padding gets no share
      // of the shrinking.
      sumScaled += factor(it) * std::max(0.0f, it.base - it.padMain);
    }
    if (!anyUnfrozen) return;

    double remaining = freeSpace();
    // Factors summing below 1 hand out only that share of the space.
    if (sumFactors < 1) {
      // Example: free space 100 and a single child with grow 0.5 hand out 50; whichever of this
      // share and the remaining space is smaller in magnitude is used.
      const double share = initialFree * sumFactors;
      if (std::fabs(share) < std::fabs(remaining)) remaining = share;
    }

    double totalViolation = 0;
    for (Item& it : items) {
      if (it.frozen) continue;
      // Each round starts again from the base, not from the last target, against a free space
      // already reduced by the frozen children.
      double t = it.base;
      if (growing) {
        t += remaining * (factor(it) / sumFactors);
      } else if (sumScaled > 0) {
        // Shrinking is in proportion to factor times the content-box basis.
        t += remaining * (factor(it) * std::max(0.0f, it.base - it.padMain) / sumScaled);
      }
      const float clamped = bound(limitLength(t), it.minMain, it.maxMain, it.padMain);
      it.target = clamped;
      it.violation = static_cast<float>(clamped - t);
      totalViolation += clamped - t;
    }
    // No violation freezes everything; otherwise the children clamped the
    // way the total points are frozen. Should rounding leave nobody in that
    // group, everything is frozen too, so every round makes progress.
    bool froze = false;
    for (Item& it : items) {
      if (it.frozen) continue;
      // Example: two children with grow 1 and base 0 share 200, and one is capped at 50. Both ask
      // for 100, the capped one is held at 50 and frozen, and next round the other gets the
      // remaining 150.
      if (totalViolation == 0 || (totalViolation > 0 && it.violation > 0) ||
          (totalViolation < 0 && it.violation < 0)) {
        it.frozen = true;
        froze = true;
      }
    }
    if (!froze) return;
  }
}

void LayoutPass::resolveCrossSizes(Container& box, std::vector<Item>& items) {
  const bool row = box.row;
  const bool stretch = box.style->alignItems == Align::Stretch;
  for (Item& it : items) {
    const float ratio = it.node->style_.aspectRatio;
    if (isDefined(it.styleCross)) {
      it.cross = it.styleCross;
    } else if (isDefined(ratio)) {
      // A box with an aspect ratio keeps it rather than stretch.
      const double cross = row ? double(it.target) / ratio : double(it.target) * ratio;
      it.cross = bound(limitLength(cross), it.minCross, it.maxCross, it.padCross);
    } else if (stretch && isDefined(box.innerCross())) {
      it.cross = bound(box.innerCross() - it.crossMargins(), it.minCross, it.maxCross, it.padCross);
    } else {
      const Size measured = layoutNode(*it.node, row ? Size{it.target, kUndefined} : Size{kUndefined, it.target},
                                       box.innerW, box.innerH, false);
      it.cross = bound(row ? measured.height : measured.width, it.minCross, it.maxCross, it.padCross);
    }
  }
  if (isDefined(box.innerCross())) return;
  // The line is as thick as its thickest child; stretched children then
  // fill the line.
  float line = 0;
  for (const Item& it : items) line = std::max(line, it.cross + it.crossMargins());
  box.setCross(line);
  if (!stretch) return;
  for (Item& it : items) {
    if (!isDefined(it.styleCross) && !isDefined(it.node->style_.aspectRatio)) {
      // Children that were measured in the content case above are stretched now that the line is
      // fixed.
      it.cross = bound(box.innerCross() - it.crossMargins(), it.minCross, it.maxCross, it.padCross);
    }
  }
}

LayoutPass::Spacing LayoutPass::distributeFreeSpace(Justify justify, float free, std::size_t count) {
  Spacing spacing;
  // Overflowing children (or none to spread between) pack from the start
  // for the spreading modes.
  const bool spread = free > 0 && count > 0;
  const float n = static_cast<float>(count);
  switch (justify) {
    case Justify::FlexStart: break;
    // Center and FlexEnd apply even a negative free space, so overflowing children are centred
    // across the start or pushed before it.
    case Justify::Center: spacing.leading = free / 2; break;
    case Justify::FlexEnd: spacing.leading = free; break;
    case Justify::SpaceBetween:
      // For free space 90 and 3 children: space-between puts 45 between, space-around puts 30
      // between and 15 before, and space-evenly puts 22.5 between and before. A single child under
      // space-between stays at the start.
      if (spread && count > 1) spacing.between = free / (n - 1);
      break;
    case Justify::SpaceAround:
      if (spread) {
        spacing.between = free / n;
        spacing.leading = spacing.between / 2;
      }
      break;
    case Justify::SpaceEvenly:
      if (spread) {
        spacing.between = free / (n + 1);
        spacing.leading = spacing.between;
      }
      break;
  }
  return spacing;
}

void LayoutPass::placeItems(const Container& box, std::vector<Item>& items, Spacing spacing) {
  const bool row = box.row;
  const Align align = box.style->alignItems;
  const float innerCross = box.innerCross();
  float cursor = (row ? box.padLeft : box.padTop) + spacing.leading;
  const float crossLead = row ? box.padTop : box.padLeft;
  for (Item& it : items) {
    const float mainPos = cursor + it.marginLead[0];
    cursor += it.outerMain(it.target) + spacing.between;
    // Slack is the line's unused cross space. Stretch and FlexStart keep offset 0, and a negative
    // slack moves centred or end-aligned children before the start.
    const float slack = innerCross - (it.cross + it.crossMargins());
    float offset = 0;
    if (align == Align::Center) offset = slack / 2;
    if (align == Align::FlexEnd) offset = slack;
    const float crossPos = crossLead + it.marginLead[1] + offset;
    const float w = row ? it.target : it.cross;
    const float h = row ? it.cross : it.target;
    // The child is laid out, with placing on, at exactly the size chosen here, so its own children
    // get positions; its own position is then written by this parent.
    layoutNode(*it.node, Size{w, h}, box.innerW, box.innerH, true);
    it.node->computed_ = {row ? mainPos : crossPos, row ? crossPos : mainPos, w, h};
  }
}

void LayoutPass::roundToPixels(Node& node, double absLeft, double absTop, double scale) {
  const Node::Box& c = node.computed_;
  // Absolute edges are summed in double from the unrounded values, so rounding errors do not build
  // up down the tree.
  const double left = absLeft + c.left;
  const double top = absTop + c.top;
  // Edges snap in surface space so neighbours meet without gaps; positions
  // stay relative to the parent.
  node.rounded_.left = static_cast<float>(roundToGrid(c.left, scale));
  node.rounded_.top = static_cast<float>(roundToGrid(c.top, scale));
  // Size is the difference of the rounded absolute edges. At scale 1, left 10.4 with width 10.4
  // gives 21 - 10 = 11, so the box meets a neighbour starting at 20.8.
  node.rounded_.width =
      static_cast<float>(roundToGrid(left + c.width, scale) - roundToGrid(left, scale));
  node.rounded_.height =
      static_cast<float>(roundToGrid(top + c.height, scale) - roundToGrid(top, scale));
  for (Node* child : node.children_) roundToPixels(*child, left, top, scale);
}

}  // namespace flex
