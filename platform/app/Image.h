#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A picture in memory: RGBA8 rows from the top, the scale it was made for
// and the way it must be turned to stand upright: Down half a turn, Left a
// quarter turn anticlockwise, Right a quarter turn clockwise; the mirrored
// forms are flipped left to right first.
struct Image {
  enum class Orientation { Up, Down, Left, Right, UpMirrored, DownMirrored, LeftMirrored, RightMirrored };

  int width = 0;   // stored pixels
  int height = 0;
  float scale = 1;
  Orientation orientation = Orientation::Up;
  std::vector<std::uint8_t> rgba;

  bool isValid() const { return width > 0 && height > 0 && rgba.size() == size_t(width) * size_t(height) * 4; }
  // The picture redrawn so that it stands upright (orientation Up).
  Image upright() const;
  // PNG file bytes; empty for an invalid image.
  std::vector<std::uint8_t> pngData() const;
  // Writes the bytes to `path` through a temporary file in the same folder,
  // renamed into place; false on any failure.
  static bool writeAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes);
};
