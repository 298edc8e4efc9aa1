#pragma once

// A GoogleTest fixture for the editor's widgets: the headless GL surface of
// GLTest, the build's data folder (fonts and icons) as the bundle's data
// folder, and a Global initialised and laid out for a 1000 by 1000 panel
// (c = 1: shadow offset 5, corner radius 10, stroke weight 2).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <glm/vector_relational.hpp>
#include <glm/common.hpp>

#include "editor/Global.h"
#include "support/GLTest.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/StreamCapture.h"
#include "framework/graphics/Vbo.h"

namespace testsupport {

class WidgetTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    if (HasFatalFailure()) return;
    LogCapture quiet;
    global.init(g, nullptr);
    ASSERT_FALSE(global.fontData.empty()) << "no font in " << builtDataFolder();
    global.doLayout(1000, 1000);
  }

  static std::string builtDataFolder() { return TARVO_BINARY_DIR "/data"; }

  ScopedEnvironmentVariable dataDir{"TARVOFX_DATA_DIR", builtDataFolder()};
  Global global;
};

// Colour of a glm vector as 8-bit channels, the way the surface stores it.
inline Rgba rgba(float r, float g, float b, float a = 1.0f) {
  auto byte = [](float v) { return static_cast<std::uint8_t>(v * 255.0f + 0.5f); };
  return Rgba{byte(r), byte(g), byte(b), byte(a)};
}

inline ::testing::AssertionResult nearColour(Rgba actual, Rgba expected, int tolerance = 3) {
  if (channelDistance(actual, expected) <= tolerance) return ::testing::AssertionSuccess();
  char text[160];
  std::snprintf(text, sizeof text, "got (%d, %d, %d, %d), expected (%d, %d, %d, %d)", actual.r,
                actual.g, actual.b, actual.a, expected.r, expected.g, expected.b, expected.a);
  return ::testing::AssertionFailure() << text;
}

// The positions and colours a Vbo holds, read back from its GL buffers.
inline std::vector<float> readFloats(unsigned int buffer, size_t count) {
  std::vector<float> out(count);
  if (buffer == 0 || count == 0) return {};
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  const void* mapped =
      glMapBufferRange(GL_ARRAY_BUFFER, 0, GLsizeiptr(count * sizeof(float)), GL_MAP_READ_BIT);
  if (mapped != nullptr) std::memcpy(out.data(), mapped, count * sizeof(float));
  glUnmapBuffer(GL_ARRAY_BUFFER);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  return out;
}

inline std::vector<glm::vec2> positionsOf(const Vbo& vbo) {
  const auto f = readFloats(vbo.vertexBuffer, vbo.numVerts * 2);
  std::vector<glm::vec2> out;
  for (size_t i = 0; i + 1 < f.size(); i += 2) out.emplace_back(f[i], f[i + 1]);
  return out;
}

inline std::vector<glm::vec4> coloursOf(const Vbo& vbo) {
  const auto f = readFloats(vbo.colorBuffer, vbo.numColors * 4);
  std::vector<glm::vec4> out;
  for (size_t i = 0; i + 3 < f.size(); i += 4) out.emplace_back(f[i], f[i + 1], f[i + 2], f[i + 3]);
  return out;
}

// Bounding box of the vertices whose colour is `colour` (all of them when
// `any`), as (x0, y0, x1, y1).
inline glm::vec4 boundsOf(const Vbo& vbo, glm::vec4 colour, bool any = false) {
  const auto p = positionsOf(vbo);
  const auto c = coloursOf(vbo);
  glm::vec4 b(1e9f, 1e9f, -1e9f, -1e9f);
  for (size_t i = 0; i < p.size(); ++i) {
    if (!any && (i >= c.size() || glm::any(glm::greaterThan(glm::abs(c[i] - colour), glm::vec4(1e-4f)))))
      continue;
    b = glm::vec4(std::min(b.x, p[i].x), std::min(b.y, p[i].y), std::max(b.z, p[i].x),
                  std::max(b.w, p[i].y));
  }
  return b;
}

inline ::testing::AssertionResult near(glm::vec4 actual, glm::vec4 expected, float tolerance = 1e-3f) {
  if (glm::all(glm::lessThanEqual(glm::abs(actual - expected), glm::vec4(tolerance))))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << actual.x << ", " << actual.y << ", " << actual.z
                                       << ", " << actual.w << "), expected (" << expected.x << ", "
                                       << expected.y << ", " << expected.z << ", " << expected.w << ")";
}

inline bool hasColour(const Vbo& vbo, glm::vec4 colour) { return boundsOf(vbo, colour).x < 1e8f; }

// Bounding box of the pixels in `area` whose channels pass `lit`; false when
// none does.
template <typename Predicate>
bool pixelBounds(const GLSurface& s, int ax0, int ay0, int ax1, int ay1, Predicate lit, int& x0,
                 int& y0, int& x1, int& y1) {
  x0 = y0 = 1 << 30;
  x1 = y1 = -1;
  for (int y = ay0; y <= ay1; ++y) {
    for (int x = ax0; x <= ax1; ++x) {
      if (!lit(s.at(x, y))) continue;
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      x1 = std::max(x1, x);
      y1 = std::max(y1, y);
    }
  }
  return x1 >= 0;
}

}  // namespace testsupport
