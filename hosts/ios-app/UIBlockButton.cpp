#include "hosts/ios-app/UIBlockButton.h"

#include <utility>

void UIBlockButton::handleControlEvent(unsigned events, std::function<void()> block) {
  _actionBlock = std::move(block);
  // Registered once per event, so a block never runs twice for one event.
  const unsigned fresh = events & ~registeredEvents_;
  if (fresh == 0) return;
  registeredEvents_ |= fresh;
  addTarget([this](Button&) { callActionBlock(); }, fresh);
}
