#pragma once

#include <functional>

#include "editor/widgets/GridSegmented.h"

// The two cells "CLEAR" (cell 0) and "HOLD" (cell 1). HOLD is an on/off
// switch: on as the finger goes down, off when a later press is released on
// it. CLEAR is a push button: pressed and released on CLEAR it calls onClear.
// The owner sets the grid to one row of two cells or two rows of one cell.
// Only the touch that went down on the button moves and releases it. Main
// thread only.
class HoldClearButton : public GridSegmented {
 public:
  HoldClearButton(Global& global, Graphics& g);
  ~HoldClearButton() override;

  bool touchDown(float x, float y, int id) override;
  void touchMoved(float x, float y, int id) override;
  void touchUp(float x, float y, int id) override;

  std::function<void(bool)> onHold;  // HOLD switched on (true) or off
  std::function<void()> onClear;
  bool turnedOn = false;  // the current touch switched HOLD on

 private:
  int touchId = -1;  // the touch that went down on the button, -1 none
};
