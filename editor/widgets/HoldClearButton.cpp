/*
 * Turns the two-cell grid into a latching HOLD switch and a CLEAR push button for one touch at a
 * time. touchDown latches HOLD or highlights CLEAR, and touchMoved drops CLEAR's highlight once
 * the finger leaves the button. touchUp switches HOLD off or calls onClear.
 */
#include "editor/widgets/HoldClearButton.h"

#include "framework/core/Log.h"

namespace {
constexpr int kClear = 0;
constexpr int kHold = 1;
}  // namespace

HoldClearButton::HoldClearButton(Global& global, Graphics& g)
    : GridSegmented(global, g, {"CLEAR", "HOLD"}) {
  useSmallFont = true;
  selected = -1;
}

HoldClearButton::~HoldClearButton() = default;

bool HoldClearButton::touchDown(float px, float py, int id) {
  turnedOn = false;
  if (!inside(px, py)) return false;
  touchId = id;
  // turnedOn tells touchUp that this press latched HOLD, so the same release does not switch it
  // off again.
  const int cell = hitTest(true, px, py);
  if (cell == kHold && selected != kHold) {
    turnedOn = true;
    selected = kHold;
    if (onHold) onHold(true);
  } else if (cell == kClear) {
    selected = kClear;  // HOLD's highlight goes while the finger is on CLEAR
  }
  return true;
}

void HoldClearButton::touchMoved(float px, float py, int id) {
  if (id != touchId) return;
  select(px, py);
  if (selected == kClear && hitTest(false, px, py) == -1) selected = -1;
}

void HoldClearButton::touchUp(float px, float py, int id) {
  if (id != touchId) return;
  touchId = -1;
  const int cell = hitTest(false, px, py);
  if (cell == kHold) {
    if (!turnedOn) {
      selected = -1;
      if (onHold) onHold(false);
    }
  } else if (cell == kClear && selected == kClear) {
    Log::d() << "clear";
    selected = -1;
    if (onClear) onClear();
  }
}
