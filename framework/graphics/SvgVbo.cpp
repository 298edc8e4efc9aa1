/*
 * Loads an SVG file from the data folder into an SVGDoc, scales it, and uploads its triangles and
 * colours into one Vbo, which draw renders at an offset.
 */
#include "framework/graphics/SvgVbo.h"

#include <vector>

#include "framework/core/Files.h"
#include "framework/core/Log.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/SvgDoc.h"
#include "framework/graphics/Vbo.h"

SvgVbo::SvgVbo(std::string fileName, float scale, bool noColours) {
  const std::string path = dataPath(fileName, "");
  SVGDoc doc;
  if (!doc.load(path)) {
    Log::e() << "ERROR: couldn't load SVG file " << path;
    return;
  }
  // The scale is doubled, so one file unit becomes 2 × scale pixels.
  doc.scale(2 * scale);
  loadFromSvg(doc, noColours);
}

void SvgVbo::loadFromSvg(SVGDoc& doc, bool noColours) {
  vbo = Vbo::create();
  width = doc.width;
  height = doc.height;
  std::vector<glm::vec2> positions;
  std::vector<glm::vec4> colors;
  std::vector<unsigned int> indices;
  doc.getTriangles(positions, colors, indices);
  vbo->setVertices(positions);
  if (!noColours) vbo->setColors(colors);
  vbo->setIndices(indices);
}

void SvgVbo::draw(Graphics& g, float x, float y) {
  if (!vbo) {
    Log::e() << "SvgVbo: vbo is null";
    return;
  }
  // A zero offset draws without touching the matrix stack.
  if (x == 0 && y == 0) {
    vbo->draw(g, Vbo::UNSET, 1);
    return;
  }
  g.pushMatrix();
  g.translate(x, y, 0);
  vbo->draw(g, Vbo::UNSET, 1);
  g.popMatrix();
}
