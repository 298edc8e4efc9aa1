#include "platform/audiounit/AUHostView.h"

#include <algorithm>

void AUHostView::addSubview(GLView* view) {
  if (!view) return;
  // A view is a subview once; adding it again moves it to the front.
  subviews_.erase(std::remove(subviews_.begin(), subviews_.end(), view), subviews_.end());
  subviews_.push_back(view);
}
