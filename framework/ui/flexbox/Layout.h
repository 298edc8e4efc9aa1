#pragma once

#include <vector>

#include "framework/ui/flexbox/LayoutAttribute.h"
#include "framework/ui/flexbox/LayoutBase.h"
#include "framework/ui/flexbox/LayoutDescription.h"

class Layer;

namespace Flexbox {

// One layout pass over a description tree whose root box is sized to `root`:
// build it, calculate once, drop it. Main thread only.
//
//   Flexbox::Layout layout(bg, {{"direction", "horizontal"}},
//                          {{sliders, {{"width", "70%"}, {"height", "100%"}}}});
//   layout.calculate();
class Layout : public LayoutBase {
 public:
  // A value that is not a number where one is expected throws
  // std::invalid_argument (or std::out_of_range) out of the constructor.
  Layout(Layer* root, const std::vector<LayoutAttribute>& attributes,
         const std::vector<LayoutDescription>& children);
  virtual ~Layout();

  // Lays out the tree and writes the rectangles of the layers below the
  // root, in the root layer's coordinates; the root layer is left alone.
  void calculate();

  flex::Config config;
};

}  // namespace Flexbox
