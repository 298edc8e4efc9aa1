#pragma once

#include <vector>

#include "framework/ui/flexbox/LayoutAttribute.h"

namespace Flexbox {

class LayoutBase;

// Applies layout attributes to a box. Names and keywords are matched exactly:
//   "width", "height"                   "auto", points or percent
//   "aspect-ratio"                      width / height
//   "direction", "flex-direction"       "vertical" or "horizontal"
//   "align", "align-items"              "start", "center" or "end"
//   "justify"                           "start", "center", "end",
//                                       "space-between", "space-around",
//                                       "space-evenly"
//   "min-width", "min-height",
//   "max-width", "max-height"           points or percent
//   "grow", "flex-grow",
//   "shrink", "flex-shrink"             a number
//   "margin", "padding"                 1 value (all edges), 2 (top and
//                                       bottom, left and right) or 4 (top,
//                                       right, bottom, left)
//   "margin-top" ... "padding-left"     one edge
// A value with a "%" anywhere is a percent; a number is the leading decimal
// number of the text. Unknown keywords and other value counts are ignored; an
// unknown name is logged and skipped.
class LayoutNodeCreator {
 public:
  // Throws std::invalid_argument when a value that must be a number is not.
  static void setAttributes(LayoutBase* target, const std::vector<LayoutAttribute>& attributes);
};

}  // namespace Flexbox
