#pragma once

#include <memory>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "framework/graphics/MitredLine.h"
#include "framework/graphics/Rectf.h"

class Vbo;

// Builds a coloured triangle mesh on the CPU from simple shapes, in the
// caller's coordinates (pixels, y down), and commits it into a Vbo drawn as an
// indexed triangle list. Makes no GL call of its own until commit. Every shape
// appends positions, one colour per position and index triples counted from
// the start of `vertices`. Main thread only.
class Drawer {
 public:
  void setColor(const glm::vec4& c);
  void setColor(float r, float g, float b, float a);
  void setColor(float v);
  void fill();
  void noFill();
  bool isEmpty() const;

  // Ignores `filling`.
  void drawTriangle(glm::vec2 a, glm::vec2 b, glm::vec2 c);
  void drawTriangle(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec4 ca, glm::vec4 cb,
                    glm::vec4 cc);
  void drawQuad(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 d);
  // A band `strokeWeight` wide reaching half of it beyond each end.
  void drawLine(glm::vec2 a, glm::vec2 b);
  void drawRect(const Rectf& r);
  void drawRect(float x, float y, float width, float height);
  // 100 segments; outlined, a ring `strokeWeight` wide centred on the radius.
  void drawCircle(glm::vec2 centre, float radius);
  // Radii below 4.1 (and radii that are not numbers) become 4.1.
  void drawRoundedRect(const Rectf& r, float radius);
  void drawRoundedRect(const Rectf& r, float radius, bool topLeft, bool topRight,
                       bool bottomRight, bool bottomLeft);
  // A band `shadowSize` wide outside the outline, fading from `color` to
  // transparent.
  void drawRoundedRectShadow(const Rectf& r, float radius, float shadowSize);

  // Puts the mesh into the Vbo (unless it is empty) and empties the Drawer.
  // Texture coordinates, when asked for, map the mesh's bounding box onto
  // 0..1 (top-left 0, 0).
  void commit(std::shared_ptr<Vbo> vbo, bool ignoreColors = false, bool makeTexCoords = false);
  std::shared_ptr<Vbo> createVbo(bool ignoreColors = false, bool makeTexCoords = false);

  // Rounded-rectangle outlines with per-corner rounding (top-left,
  // top-right, bottom-right, bottom-left); a corner that is not rounded gives
  // its single rectangle corner. They append to `out`.
  static void createRoundedRectCache(std::vector<glm::vec2>& table, int n);
  static void roundedRectVerts(const Rectf& r, float radius, std::vector<glm::vec2>& out,
                               const std::vector<glm::vec2>& table, bool topLeft, bool topRight,
                               bool bottomRight, bool bottomLeft);
  // A table of about 4 pi r points per corner; below radius 1 the plain four
  // corners.
  static void getPerfectRoundedRectVerts(const Rectf& r, float radius, std::vector<glm::vec2>& out,
                                         bool topLeft, bool topRight, bool bottomRight,
                                         bool bottomLeft);

  float strokeWeight = 1;
  bool filling = true;
  glm::vec4 color = glm::vec4(1.0f);
  std::vector<glm::vec2> vertices;
  std::vector<glm::vec4> colors;
  std::vector<unsigned int> indices;
  std::vector<glm::vec2> texCoords;
  MitredLine mitredLine;
  std::vector<glm::vec2> outline;

 private:
  void addPolyline(const std::vector<glm::vec2>& points, bool closed);
  void fillOutline();
  void strokeOutline();
};
