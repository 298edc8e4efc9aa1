#pragma once

#include <utility>

#include "framework/ui/App.h"

class Plugin;

// An app that edits a plug-in it does not own.
class PluginEditor : public App {
 public:
  using App::App;

  // The audio-unit view controller's view appeared or is about to disappear.
  virtual void viewAppeared() {}
  virtual void viewDisappearing() {}
  // The editor's preferred size in points: width, height.
  virtual std::pair<int, int> getPreferredSize() = 0;

  Plugin* plugin = nullptr;  // not owned; set by the concrete editor
};
