/*
 * Draws the layer's name in white Global::bigFont, centred on the layer's rectangle, as a plain
 * caption.
 */
#include "editor/widgets/TFXLabel.h"

#include "editor/Global.h"
#include "framework/graphics/Graphics.h"

TFXLabel::TFXLabel(Global& global, Graphics& g, std::string text)
    : Layer(g, std::move(text)), global(global) {}

TFXLabel::~TFXLabel() = default;

void TFXLabel::draw() {
  g.setColor(1);
  global.bigFont.drawCentred(g, name, glm::vec2(x + width / 2, y + height / 2));
}
