/*
 * Draws the option strip and maps touches to options. draw shows the prebuilt mesh for the
 * selected option under the vertex-colour shader, then the captions. touchDown and touchMoved pick
 * the option from the touch's x position.
 */
#include "editor/widgets/Segmented.h"

#include <cmath>

#include "editor/Global.h"
#include "framework/core/Helpers.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Shader.h"
#include "framework/graphics/Vbo.h"

Segmented::Segmented(Global& global, Graphics& g, std::vector<std::string> opts)
    : SegmentedLayer(global, g, std::move(opts)),
      textColors(options.size(), glm::vec4(1)),
      selectedTextColors(options.size(), glm::vec4(1)) {
  width = 240;
  height = 60;
}

Segmented::~Segmented() = default;

void Segmented::createVbos() {
  vbos.clear();
  for (int i = 0; i < count(); ++i) vbos.push_back(createVbo(i));
}

void Segmented::draw() {
  // The meshes are in the layer's own space and are drawn after translating to (x, y), so moving
  // the strip needs no rebuild.
  if (vbos.empty()) createVbos();
  g.pushMatrix();
  g.translate(x, y);
  g.setColor(1);
  // Without a shader or a valid selection, no strip is drawn, only the captions.
  if (selected >= 0 && selected < int(vbos.size()) && global.vertexColorShader) {
    global.vertexColorShader->begin();
    global.vertexColorShader->uniform("bgColor", global.bgColor);
    vbos[size_t(selected)]->draw(g);
    global.vertexColorShader->end();
  }
  for (int i = 0; i < count(); ++i) {
    Rectf R = getOptionRect(i);
    const auto& colours = i == selected ? selectedTextColors : textColors;
    g.setColor(size_t(i) < colours.size() ? colours[size_t(i)] : glm::vec4(1));
    if (i != selected) {
      R.x -= global.shadowOffset.x;
      R.y -= global.shadowOffset.y;
    }
    global.font.drawCentred(g, options[size_t(i)],
                            glm::vec2(R.x + R.width / 2, R.y + R.height / 2));
  }
  g.setColor(1);
  g.popMatrix();
}

bool Segmented::touchDown(float px, float, int) {
  const int n = count();
  // No options, no width or a point that is not a number select nothing.
  if (n == 0 || !(width > 0) || !std::isfinite(px)) return true;
  // The option comes from the x fraction. With width 240 and 3 options, x 100 past the left edge
  // gives int(1.25) = 1. Points past either end clamp to 0 or n-1.
  const int index = int(clampf((px - x) * float(n) / width, 0, float(n - 1)));
  if (index != selected) {
    selected = index;
    if (onChange) onChange(index);
  }
  return true;
}

void Segmented::touchMoved(float px, float py, int id) { touchDown(px, py, id); }
