#pragma once

#include "framework/ui/RootLayer.h"

class Global;

// The coloured panel that holds the editor's main widgets: its rectangle
// filled in its colour (transparent until the editor sets Global::bgColor).
// Named "root", as every RootLayer. Main thread only.
class TFXBG : public RootLayer {
 public:
  TFXBG(Global& global, Graphics& g);
  ~TFXBG() override;

  Global& global;  // kept for the owner; the panel itself reads nothing of it
};
