#pragma once

// A GoogleTest fixture for drawing tests: the process's headless GL context, a
// fresh initialised Graphics and an RGBA8 surface it draws into, with the
// camera set up for that surface (pixels, origin top left). Header-only so
// that only programs that draw pull in the graphics library.

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "support/GLContext.h"
#include "support/StreamCapture.h"
#include "framework/graphics/Graphics.h"

namespace testsupport {

class GLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GLContext& context = GLContext::get();
    ASSERT_TRUE(context.ok()) << context.error();
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    {
      LogCapture quiet;  // the version lines of initGraphics
      g.initGraphics();
    }
    resize(200, 100);
  }

  // A new surface of w by h, bound and cleared to opaque black, and the
  // camera of a frame of that size.
  void resize(int w, int h, int samples = 0) {
    surface.reset();
    surface = std::make_unique<GLSurface>(w, h, samples);
    g.width = w;
    g.height = h;
    g.setupView(true, 0, 0);
    surface->bind();
    g.clear(glm::vec4(0, 0, 0, 1));
  }

  // Reads the surface back and, when a name is given, writes it as
  // <artifacts folder>/<name>.png for a person to look at.
  GLSurface& pixels(const std::string& artifact = "") {
    glFinish();
    surface->read();
    if (!artifact.empty()) surface->writePng(artifactsDir() + "/" + artifact + ".png");
    return *surface;
  }

  static std::string artifactsDir() {
    if (const char* dir = std::getenv("TARVO_ARTIFACTS_DIR")) return dir;
#ifdef TARVO_ARTIFACTS_DIR
    return TARVO_ARTIFACTS_DIR;
#else
    return ".";
#endif
  }

  Graphics g;
  std::unique_ptr<GLSurface> surface;
};

}  // namespace testsupport
