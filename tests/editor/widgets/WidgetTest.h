#pragma once

// A GoogleTest fixture for the editor's widgets: the headless GL surface of
// GLTest, the build's data folder (fonts and icons) as the bundle's data
// folder, and a Global initialised and laid out for a 1000 by 1000 panel
// (c = 1: shadow offset 5, corner radius 10, stroke weight 2).

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "editor/Global.h"
#include "support/GLTest.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/StreamCapture.h"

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

  static std::string builtDataFolder() { return std::string(TARVO_BINARY_DIR) + "/data"; }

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

}  // namespace testsupport
