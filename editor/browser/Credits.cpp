/*
 * Holds a fixed list of credit names and draws them as centred lines under a heading, one padding
 * apart; the constructor takes its height from contentHeight, whose spacing draw matches.
 */
#include "editor/browser/Credits.h"

#include "editor/Global.h"
#include "framework/graphics/Graphics.h"

Credits::Credits(Global& look, Graphics& graphics)
    : Layer(graphics, ""),
      global(look),
      names{"Tarvo FX by Orvane",
            "Design, sound and code: Orvane",
            "Font: Dosis by Impallari Type",
            "JSON: nlohmann/json",
            "SVG files: pugixml",
            "Text: stb_truetype",
            "Maths: GLM",
            "FFT: Orvane",
            "Window and audio: SDL2",
            "Thanks for playing!"} {
  width = 100;
  height = contentHeight();
}

Credits::~Credits() = default;

float Credits::contentHeight() const {
  // With ten names and a padding of 20, the height is (2 + 10) × 20 = 240.
  return static_cast<float>(2 + names.size()) * static_cast<float>(global.padding);
}

void Credits::draw() {
  g.setColor(1);
  const float p = static_cast<float>(global.padding);
  const float centreX = x + width / 2;
  global.font.drawCentred(g, "Credits:", glm::vec2(centreX, y + p));
  for (size_t k = 1; k <= names.size(); ++k) {
    // Entry k − 1 sits k + 1 paddings down, so the heading takes the first padding and the names
    // start at the second.
    global.font.drawCentred(g, names[k - 1], glm::vec2(centreX, y + static_cast<float>(k + 1) * p));
  }
}
