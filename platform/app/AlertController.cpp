/*
 * Scans the actions in the order they were added and answers the index of the first one with the
 * style.
 */
#include "platform/app/AlertController.h"

int AlertController::firstAction(Style style) const {
  for (size_t i = 0; i < actions_.size(); ++i)
    if (actions_[i].style == style) return static_cast<int>(i);
  return -1;
}
