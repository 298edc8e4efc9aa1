#pragma once

#include <string>

#include "framework/ui/Layer.h"

class Global;

// A caption in Global::bigFont, white, centred on the layer; the text is the
// layer's name. Not interactive. Main thread only.
class TFXLabel : public Layer {
 public:
  TFXLabel(Global& global, Graphics& g, std::string text);
  ~TFXLabel() override;

  void draw() override;

  Global& global;
};
