#pragma once

#include <string>

#include "framework/ui/App.h"

// Takes the editor's place when the editor could not be created: shows the
// error text in white on black, centred (broken into lines when wider than
// the window), and does nothing else.
class ErrorApp : public App {
 public:
  ErrorApp(Graphics& g, std::string message);
  ~ErrorApp() override = default;

  void draw() override;

  std::string message;
};
