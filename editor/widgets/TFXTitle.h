#pragma once

#include <memory>

#include "framework/ui/Layer.h"

class SvgVbo;

// The title graphic "tarvo-fx.svg" in its own colours: an opaque copy up and
// left of a half-transparent one. In a layer wider than high it spans the full
// width and sits on the bottom edge; in a taller one it is turned a quarter
// turn counter-clockwise, spans the full height and reads from bottom to top
// along the right edge. Main thread only.
class TFXTitle : public Layer {
 public:
  explicit TFXTitle(Graphics& g);
  ~TFXTitle() override;

  void draw() override;

  std::shared_ptr<SvgVbo> icon;
  // Width / height of the graphic; not a number when the file is missing.
  float aspect = 0;
};
