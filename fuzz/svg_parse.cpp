// SVG icons: any file is read without crashing, in bounded time, and gives
// triangles whose three lists stay parallel, whose indices point into the
// positions, and whose strokes have no NaN corner where the shape's points
// and stroke width are finite and of a sane size. No GL: only the meshes.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "framework/graphics/MitredLine.h"
#include "framework/graphics/SvgDoc.h"
#include "framework/graphics/SvgGroup.h"
#include "framework/graphics/SvgShape.h"

namespace {

// The loader reads files, so each input goes through one file of this process.
const std::string& inputPath() {
  static const std::string path = "/tmp/tarvo_fuzz_svg_" + std::to_string(getpid()) + ".svg";
  return path;
}

bool writeInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(inputPath().c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

bool sane(float v) { return std::isfinite(v) && std::fabs(v) < 1e6f; }

// Strokes every contour of every shape again, open and closed, and checks
// that a shape of sane numbers gives finite corners.
void checkStrokes(const SVGNode& node) {
  if (const auto* group = dynamic_cast<const SVGGroup*>(&node)) {
    for (const auto& child : group->children) checkStrokes(*child);
    return;
  }
  const auto* shape = dynamic_cast<const SVGShape*>(&node);
  if (shape == nullptr || !sane(shape->strokeWidth)) return;
  for (const auto& contour : shape->contours) {
    bool saneContour = true;
    for (const glm::vec2& p : contour) saneContour = saneContour && sane(p.x) && sane(p.y);
    if (!saneContour) continue;
    for (bool closed : {false, true}) {
      MitredLine line;
      line.width = shape->strokeWidth;
      std::vector<glm::vec2> positions;
      std::vector<unsigned int> indices;
      line.getVerts(contour, positions, indices, closed, false);
      for (const glm::vec2& p : positions) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) std::abort();
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!writeInput(data, size)) return 0;
  SVGDoc doc;
  if (!doc.load(inputPath())) return 0;
  doc.scale(2.0f);  // as an icon at scale 1
  if (doc.root) checkStrokes(*doc.root);

  std::vector<glm::vec2> positions;
  std::vector<glm::vec4> colors;
  std::vector<unsigned int> indices;
  doc.getTriangles(positions, colors, indices);
  if (colors.size() != positions.size() || indices.size() % 3 != 0) std::abort();
  for (unsigned int i : indices) {
    if (i >= positions.size()) std::abort();
  }
  return 0;
}
