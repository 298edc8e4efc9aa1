/*
 * Reports pause changes and sends alerts to the host that was set or, without one, to the shared
 * host.
 */
#include "platform/app/GLViewController.h"

#include "platform/app/AlertHost.h"

void GLViewController::setPaused(bool paused) {
  // Setting the same state again does not call willPause.
  if (paused == paused_) return;
  paused_ = paused;
  willPause(paused);
}

void GLViewController::presentViewController(std::shared_ptr<AlertController> alert) {
  alertHost().present(std::move(alert));
}

AlertHost& GLViewController::alertHost() const { return alertHost_ != nullptr ? *alertHost_ : AlertHost::shared(); }
