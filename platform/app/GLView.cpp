/*
 * Draws one frame through the current window system and passes presses the view does not handle on
 * to `nextResponder`.
 */
#include "platform/app/GLView.h"

#include "platform/app/RenderContext.h"
#include "platform/app/WindowSystem.h"

void GLView::display() {
  if (context_) context_->makeCurrent();
  WindowSystem* system = WindowSystem::current();
  // With no current window system the view still draws, but nothing is bound or shown.
  if (system != nullptr) system->bindDrawable();
  drawRect(bounds_);
  if (system != nullptr) system->present();
}

void GLView::pressesBegan(const std::vector<Press>& presses) {
  if (nextResponder) nextResponder(presses, true);
}

void GLView::pressesEnded(const std::vector<Press>& presses) {
  if (nextResponder) nextResponder(presses, false);
}

void GLView::setDrawableMultisample(Multisample m) {
  multisample_ = m;
  // X4 asks for 4 samples and None for 0; the setting is kept even when no window system is
  // current.
  if (WindowSystem* system = WindowSystem::current()) system->setMultisample(m == Multisample::X4 ? 4 : 0);
}
