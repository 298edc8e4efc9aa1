/*
 * Draws the error message word-wrapped to 90% of the window width, each line centred, the whole
 * block centred vertically.
 */
#include "hosts/ios-app/ErrorApp.h"

#include <utility>
#include <vector>

#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "hosts/view/TextWrap.h"

ErrorApp::ErrorApp(Graphics& graphics, std::string text) : App(graphics), message(std::move(text)) {}

void ErrorApp::draw() {
  g.clear(0.0f);
  g.setColor(1.0f);
  // A message wider than the window is broken into lines, the block centred.
  Font* font = g.getFont();
  const std::vector<std::string> lines = wrapText(*font, message, g.width * 0.9f);
  const float line = font->size * 1.4f;
  // The first line sits half the block's height above centre, e.g. three lines of 14 pixels start
  // at height / 2 - 14.
  float y = g.height * 0.5f - line * float(lines.size() - 1) * 0.5f;
  for (const std::string& text : lines) {
    g.drawTextCentred(text, {g.width * 0.5f, y});
    y += line;
  }
}
