#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// The one headless OpenGL ES 3 context of a test process: an EGL display on
// Mesa's surfaceless platform, made current on the calling thread with no
// surface. Framebuffer 0 is undefined there, so drawing goes into a GLSurface.
class GLContext {
 public:
  // Creates the context on first use; later calls return the same one.
  static GLContext& get();
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

 private:
  GLContext();
  bool ok_ = false;
  std::string error_;
};

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

// An RGBA8 framebuffer object of w by h pixels, optionally multisampled
// (resolved into a plain one before reading). Pixels are addressed with the
// origin at the top left, as the drawing code sees the surface.
class GLSurface {
 public:
  GLSurface(int width, int height, int samples = 0);
  ~GLSurface();
  GLSurface(const GLSurface&) = delete;
  GLSurface& operator=(const GLSurface&) = delete;

  // Binds the framebuffer and sets the viewport to the whole surface.
  void bind();
  // Reads the pixels back (rows from the top); later at() calls use them.
  void read();
  Rgba at(int x, int y) const;
  // Bounding box of the pixels whose alpha or colour differs from `background`
  // by more than `tolerance` on any channel; false when there are none.
  bool litBounds(Rgba background, int tolerance, int& x0, int& y0, int& x1, int& y1) const;
  // Writes the last read pixels as a PNG file.
  bool writePng(const std::string& path) const;

  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_;
  int height_;
  int samples_;
  unsigned int fbo_ = 0;
  unsigned int color_ = 0;
  unsigned int resolveFbo_ = 0;
  unsigned int resolveColor_ = 0;
  std::vector<std::uint8_t> pixels_;
};

// Largest absolute per-channel difference.
int channelDistance(Rgba a, Rgba b);

// Whether two pixels differ by at most `tolerance` on every channel.
inline bool near(Rgba a, Rgba b, int tolerance = 2) { return channelDistance(a, b) <= tolerance; }

inline constexpr Rgba kBlack{0, 0, 0, 255};

}  // namespace testsupport
