#pragma once

#include <memory>
#include <string>

struct Graphics;
class SVGDoc;
class Vbo;

// An icon: an SVG file of the data folder read once, scaled and uploaded as
// one triangle Vbo with a colour per vertex. Main thread with the GL context
// current; held by shared pointers.
class SvgVbo {
 public:
  // One file unit becomes 2 x scale pixels. Made without colours, the icon
  // draws in the current Graphics colour; with them, in its own colours
  // times the current colour. A file that cannot be read leaves an empty
  // icon (size 0, no Vbo).
  SvgVbo(std::string fileName, float scale, bool noColours);

  void loadFromSvg(SVGDoc& doc, bool noColours);
  // Draws with the document origin at (x, y) of the current model space.
  void draw(Graphics& g, float x, float y);

  float width = 0;
  float height = 0;
  std::shared_ptr<Vbo> vbo;
};
