#pragma once

#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "framework/graphics/Rectf.h"

struct Graphics;
class TextAtlas;

enum HTextAlign : int {
  ALIGN_LEFT = 0,
  ALIGN_CENTRE = 1,
  ALIGN_RIGHT = 2,
};

// Single-line text in one TrueType font at one size, drawn from a glyph atlas
// with the font shader in the Graphics colour. Positions are in pixels, y
// down; the left end of the baseline sits at the point drawn at. Main thread
// only.
class Font {
 public:
  Font() = default;
  virtual ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Replaces any earlier atlas. The font renders at half the given size.
  // Bytes that are not a readable font make it fail (and log).
  bool load(const std::vector<unsigned char>& bytes, float size);

  // Bounds of the text with its baseline starting at (x, y).
  Rectf getRect(const std::string& text, float x, float y) const;
  float getWidth(const std::string& text) const;
  float getHeight(const std::string& text) const;
  glm::vec2 getDims(const std::string& text) const;

  void draw(Graphics& g, const std::string& text, float x, float y);
  // The text's box centred on p.
  void drawCentred(Graphics& g, const std::string& text, glm::vec2 p);
  // Vertical centre on p.y; left: starts at p.x, right: ends at p.x.
  void drawVerticallyCentred(Graphics& g, const std::string& text, glm::vec2 p,
                             HTextAlign align = ALIGN_LEFT);

  // Atlas full (1) grows the atlas, the shorter side doubling.
  void fontstashError(int error, int value);

  TextAtlas* stash = nullptr;
  int fontId = -1;
  float size = 0;
  float scale = 1;
};

// The atlas's error hook: logs the error and hands it to the Font in `user`.
void fontstashErrorCallback(void* user, int error, int value);
