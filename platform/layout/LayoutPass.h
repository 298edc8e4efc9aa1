#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/layout/FlexNode.h"

namespace flex {

// One flexbox layout of a node tree: single-line containers, sizes resolved
// from style, aspect ratio or content, flexible lengths with min and max sizes
// honoured while growing and shrinking, justification and cross alignment,
// then snapping to whole pixels.
//
// Departures from the CSS defaults, all of them the kit's:
// - column direction, flex-shrink 0, no automatic minimum size (min 0);
// - boxes are border boxes and never smaller than their padding;
// - percent margins and paddings resolve against the parent's content width
//   (0 for the root, which has none);
// - aspect ratio (width / height): a box with one definite dimension derives
//   the other; a child with neither takes its flex basis from the cross size
//   it has (its own or the stretched line), and a child without a cross size
//   of its own takes it from its final main size, never from stretching;
// - a box's final size is definite for its children's percentages, also
//   when its container is sized by content (while sizing content, percents
//   of an indefinite size count as auto);
// - with negative free space, space-between, space-around and space-evenly
//   all pack from the start; overflow is never clipped;
// - lengths are held within kMaxLength, so every position stays finite.
class LayoutPass {
 public:
  static void run(Node& root, float availableWidth, float availableHeight);

 private:
  struct Size {
    float width = kUndefined;
    float height = kUndefined;
  };

  // What a container knows about one child while laying it out.
  struct Item {
    Node* node = nullptr;
    float marginLead[2] = {0, 0};  // [main, cross]: left or top
    float marginTrail[2] = {0, 0};
    float minMain = kUndefined, maxMain = kUndefined;
    float minCross = kUndefined, maxCross = kUndefined;
    float padMain = 0, padCross = 0;
    float styleCross = kUndefined;
    float base = 0;        // flex base size
    float hypothetical = 0;
    float target = 0;      // main size after flexing
    float cross = 0;
    float violation = 0;   // clamp applied in the last flexing round
    bool frozen = false;
    float outerMain(float size) const { return size + marginLead[0] + marginTrail[0]; }
    float crossMargins() const { return marginLead[1] + marginTrail[1]; }
  };

  // The box being laid out: its style, padding, limits and size as far as
  // they are known (NaN while a dimension is indefinite).
  struct Container {
    const Style* style = nullptr;
    bool row = false;
    float padLeft = 0, padTop = 0, padRight = 0, padBottom = 0;
    float minW = kUndefined, maxW = kUndefined, minH = kUndefined, maxH = kUndefined;
    float width = kUndefined, height = kUndefined;
    float innerW = kUndefined, innerH = kUndefined;
    float padW() const { return padLeft + padRight; }
    float padH() const { return padTop + padBottom; }
    float innerMain() const { return row ? innerW : innerH; }
    float innerCross() const { return row ? innerH : innerW; }
    // Fixes the main or cross size of the border box (limits applied).
    void setMain(float size);
    void setCross(float size);
  };

  // Free space handed out before the first child and between children.
  struct Spacing {
    float leading = 0;
    float between = 0;
  };

  // Sizes `node`: `given` fixes the border-box size in a dimension (NaN:
  // from style, aspect ratio or content); `cbWidth` and `cbHeight` are the
  // parent's content box, the base of percentages (NaN when indefinite).
  // With `place` the subtree is laid out too (children's positions written);
  // without, the answer may come from the node's measurements of this pass,
  // which keeps nested content-sized boxes from being measured over and over.
  static Size layoutNode(Node& node, Size given, float cbWidth, float cbHeight, bool place);
  // One box, following the steps of the flexbox algorithm below.
  static Size computeNode(Node& node, Size given, float cbWidth, float cbHeight, bool place);

  // Own size where the parent, the style or the aspect ratio fixes it.
  static Container resolveOwnSize(const Node& node, Size given, float cbWidth, float cbHeight);
  // Flex base size and hypothetical main size of every child.
  static void collectItems(const Node& node, const Container& box, std::vector<Item>& items);
  // A container without a main size takes the sum of its children.
  static void sizeMainFromContent(Container& box, const std::vector<Item>& items);
  // Grows or shrinks the children into the main size. Each round freezes at
  // least one child, so it ends after at most one round per child.
  static void resolveFlexibleLengths(std::vector<Item>& items, float innerMain);
  // Cross size of every child, then of a container sized by content, then
  // stretching into the line.
  static void resolveCrossSizes(Container& box, std::vector<Item>& items);
  // Where justify-content puts the free space along the main axis.
  static Spacing distributeFreeSpace(Justify justify, float free, std::size_t count);
  // Positions of the children, then each child's own subtree at its size.
  static void placeItems(const Container& box, std::vector<Item>& items, Spacing spacing);

  // Numbers the passes, so measurements of earlier passes are never reused.
  static std::atomic<std::uint64_t> passCount;

  static void roundToPixels(Node& node, double absLeft, double absTop, double scale);
};

}  // namespace flex
