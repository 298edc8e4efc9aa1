#pragma once

// Sizes and positions of the view layer, in points (device-independent
// units); a screen's native scale turns points into pixels.
struct Point {
  double x = 0;
  double y = 0;
};

struct Size {
  double width = 0;
  double height = 0;
};

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  Size size() const { return {width, height}; }
};
