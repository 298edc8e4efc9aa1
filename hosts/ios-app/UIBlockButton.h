#pragma once

#include <functional>

#include "platform/app/Button.h"

// A button that runs one block when its control events happen. Main thread.
class UIBlockButton : public Button {
 public:
  // Keeps the block (replacing an earlier one) and runs it for `events`.
  void handleControlEvent(unsigned events, std::function<void()> block);
  void callActionBlock() {
    if (_actionBlock) _actionBlock();
  }

 private:
  std::function<void()> _actionBlock;
  unsigned registeredEvents_ = 0;  // events that already run the block
};
