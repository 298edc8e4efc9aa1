/*
 * Makes the default font on first request and draws text with it, centred on a point or
 * left-aligned at a vertical centre.
 */
#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"

Font* Graphics::getFont() {
  if (font == nullptr) {
    font = new Font();
    font->load({}, 42);
  }
  return font;
}

void Graphics::drawTextCentred(const std::string& text, glm::vec2 p) {
  getFont()->drawCentred(*this, text, p);
}

void Graphics::drawTextVerticallyCentred(const std::string& text, glm::vec2 p) {
  getFont()->drawVerticallyCentred(*this, text, p, ALIGN_LEFT);
}
