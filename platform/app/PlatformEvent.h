#pragma once

#include <string>
#include <vector>

#include "platform/app/Geometry.h"
#include "platform/app/Input.h"

// What a window system reports to the application runner.
struct PlatformEvent {
  enum class Type {
    Quit,            // the user closed the window or the process was asked to end
    TouchesBegan,    // touches
    TouchesMoved,    // touches
    TouchesEnded,    // touches
    TouchesCancelled,// touches
    KeyDown,         // press
    KeyUp,           // press
    TextInput,       // text: typed characters (UTF-8)
    Resized,         // size: the window's new size in points
    Background,      // hidden or minimised
    Foreground,      // shown again
    OpenUrl,         // text: a file dropped on the window or a URL handed over
    Scrolled,        // wheel: pointer location and turn (see GLView::scrolled)
    Exposed,         // the window's contents must be drawn again
  };
  Type type = Type::Quit;
  std::vector<Touch> touches;
  Press press;
  std::string text;
  Size size;
  struct Wheel {
    Point location;
    Point delta;
  } wheel;
};
