#pragma once

#include <memory>

class AlertHost;
struct Graphics;
class Font;

// Draws the alert that is up in an alert host over the app's
// frame: the window dimmed, a panel with the title, the message wrapped to
// the panel, the text field with a caret, and one button per action; then
// tells the host where the buttons are, in points, so a click on what is
// drawn picks that button. Main thread, with the view's GL context current.
class AlertOverlay {
 public:
  AlertOverlay();
  ~AlertOverlay();
  AlertOverlay(const AlertOverlay&) = delete;
  AlertOverlay& operator=(const AlertOverlay&) = delete;

  // Draws nothing when no alert is up in `host`.
  void draw(Graphics& g, AlertHost& host);

 private:
  void loadFonts(float pixelScale);

  std::unique_ptr<Font> titleFont_;
  std::unique_ptr<Font> textFont_;
  float loadedScale_ = 0;
};
