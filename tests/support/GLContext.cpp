/*
 * Sets up one headless OpenGL ES 3 context for the process through EGL's surfaceless Mesa
 * platform, and offscreen RGBA8 framebuffers to draw into and read back. Each failing setup step
 * stores a message in error_ and leaves ok_ false. A GLSurface owns a framebuffer with a colour
 * renderbuffer, plus a plain resolve pair when multisampled. read() resolves the surface and
 * copies its pixels into pixels_ with rows from the top, and at(), litBounds() and writePng() use
 * that copy, so read() must come after drawing.
 */
#include "support/GLContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <algorithm>
#include <cstring>

#include <stb_image_write.h>

namespace testsupport {

GLContext& GLContext::get() {
  // A function-local static is built on the first call only, so a failed setup is not retried and
  // later calls see the same error.
  static GLContext context;
  return context;
}

GLContext::GLContext() {
  // An extension entry point looked up at run time, null when this EGL lacks it.
  auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (getPlatformDisplay == nullptr) {
    error_ = "eglGetPlatformDisplayEXT is missing";
    return;
  }
  EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0, minor = 0;
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
    error_ = "no surfaceless EGL display";
    return;
  }
  if (!eglBindAPI(EGL_OPENGL_ES_API)) {
    error_ = "eglBindAPI failed";
    return;
  }
  // The default surface type asks for windows, which the surfaceless platform
  // has none of.
  const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE, 0,
                                  EGL_NONE};
  EGLConfig config = nullptr;
  EGLint numConfigs = 0;
  // The call can succeed and still match nothing, so numConfigs is checked too.
  if (!eglChooseConfig(display, configAttribs, &config, 1, &numConfigs) || numConfigs < 1) {
    error_ = "no OpenGL ES 3 config";
    return;
  }
  const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
  if (context == EGL_NO_CONTEXT) {
    error_ = "eglCreateContext failed";
    return;
  }
  // With no draw or read surface, GL calls work only on this thread and only into framebuffer
  // objects.
  if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
    error_ = "eglMakeCurrent failed";
    return;
  }
  // Reached only when every step above succeeded.
  ok_ = true;
}

GLSurface::GLSurface(int width, int height, int samples)
    : width_(width), height_(height), samples_(samples) {
  // Needs a current context, that is GLContext::get().ok().
  glGenFramebuffers(1, &fbo_);
  glGenRenderbuffers(1, &color_);
  glBindRenderbuffer(GL_RENDERBUFFER, color_);
  // Multisampled storage cannot be read by glReadPixels, hence the resolve framebuffer below.
  if (samples_ > 0) {
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_RGBA8, width, height);
  } else {
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
  // resolveFbo_ and resolveColor_ stay 0 otherwise, which read() and the destructor rely on.
  if (samples_ > 0) {
    glGenFramebuffers(1, &resolveFbo_);
    glGenRenderbuffers(1, &resolveColor_);
    glBindRenderbuffer(GL_RENDERBUFFER, resolveColor_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              resolveColor_);
  }
  // Leaves the surface ready to draw into.
  bind();
}

GLSurface::~GLSurface() {
  // Unbinds first so that framebuffer 0 is bound afterwards.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo_);
  glDeleteRenderbuffers(1, &color_);
  if (resolveFbo_ != 0) glDeleteFramebuffers(1, &resolveFbo_);
  if (resolveColor_ != 0) glDeleteRenderbuffers(1, &resolveColor_);
}

void GLSurface::bind() {
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glViewport(0, 0, width_, height_);
}

void GLSurface::read() {
  GLint previous = 0;
  // Saved so the caller's binding is put back after the read.
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  GLuint source = fbo_;
  if (samples_ > 0) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
    // The blit honours the scissor test; resolve the whole surface.
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    if (scissor) glEnable(GL_SCISSOR_TEST);
    source = resolveFbo_;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, source);
  // The size_t products keep width * height * 4 from overflowing int.
  std::vector<std::uint8_t> raw(size_t(width_) * size_t(height_) * 4);
  // Tightly packed rows of width * 4 bytes, matching the row size used in the copy below.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
  // GL rows run from the bottom; store them from the top.
  pixels_.resize(raw.size());
  const size_t row = size_t(width_) * 4;
  for (int y = 0; y < height_; ++y) {
    // Top row y takes GL row height - 1 - y; with height 100, y = 0 copies GL row 99.
    std::memcpy(&pixels_[size_t(y) * row], &raw[size_t(height_ - 1 - y) * row], row);
  }
}

Rgba GLSurface::at(int x, int y) const {
  // Out of range or before any read() gives all-zero Rgba, which differs from kBlack in alpha.
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || pixels_.empty()) return {};
  const std::uint8_t* p = &pixels_[(size_t(y) * size_t(width_) + size_t(x)) * 4];
  return {p[0], p[1], p[2], p[3]};
}

bool GLSurface::litBounds(Rgba background, int tolerance, int& x0, int& y0, int& x1,
                          int& y1) const {
  bool any = false;
  // The extremes are replaced by the first lit pixel; when none is lit they stay as set and the
  // result is false.
  x0 = y0 = 1 << 30;
  x1 = y1 = -1;
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      if (channelDistance(at(x, y), background) <= tolerance) continue;
      any = true;
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      x1 = std::max(x1, x);
      y1 = std::max(y1, y);
    }
  }
  return any;
}

bool GLSurface::writePng(const std::string& path) const {
  // False until read() has filled pixels_.
  if (pixels_.empty()) return false;
  return stbi_write_png(path.c_str(), width_, height_, 4, pixels_.data(), width_ * 4) != 0;
}

int channelDistance(Rgba a, Rgba b) {
  // The uint8 fields promote to int, so 10 - 250 gives -240 and abs makes 240.
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b),
                   std::abs(a.a - b.a)});
}

}  // namespace testsupport
