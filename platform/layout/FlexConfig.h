#pragma once

namespace flex {

// Settings shared by the nodes of one tree.
struct Config {
  // Device pixels per layout unit; results snap to whole device pixels.
  // 0 leaves the results unrounded.
  float pointScaleFactor = 1.0f;
};

}  // namespace flex
