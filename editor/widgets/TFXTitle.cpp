/*
 * Loads the title graphic once at construction and draws it scaled so its width spans the layer's
 * longer side: first half-transparent, then opaque at an offset of -3 graphic units.
 */
#include "editor/widgets/TFXTitle.h"

#include <cmath>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/SvgVbo.h"

TFXTitle::TFXTitle(Graphics& g) : Layer(g, "") {
  icon = std::make_shared<SvgVbo>("tarvo-fx.svg", 1.0f, false);
  aspect = icon->width / icon->height;
}

TFXTitle::~TFXTitle() = default;

void TFXTitle::draw() {
  // A missing file leaves nothing to draw (reported once, when loading).
  if (!icon->vbo) return;
  const float iw = icon->width, ih = icon->height;
  g.pushMatrix();
  g.setColor(1, 1, 1, 0.5f);
  float s;
  if (width < height) {
    g.translate(x, y);
    g.rotateZ(float(-M_PI / 2));
    // After the quarter turn, the graphic's width runs along the layer's height.
    s = height / iw;
    g.translate(-height, width - s * ih);
  } else {
    s = width / iw;
    g.translate(x, y + height - s * ih);
  }
  g.scale(s);
  icon->draw(g, 0, 0);
  g.setColor(1);
  icon->draw(g, -3, -3);
  g.popMatrix();
}
