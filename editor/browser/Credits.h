#pragma once

#include <string>
#include <vector>

#include "framework/ui/Layer.h"

class Global;

// The credits of the extras panel: the heading "Credits:" and one centred
// line per entry, Global::padding apart, in white with Global::font. Its
// height leaves one padding above the heading and below the last line.
// Main thread only.
class Credits : public Layer {
 public:
  Credits(Global& global, Graphics& g);
  ~Credits() override;

  // In the content's coordinate space of the scroller that holds it.
  void draw() override;

  // The height that holds the heading and every line.
  float contentHeight() const;

  Global& global;
  const std::vector<std::string> names;
};
