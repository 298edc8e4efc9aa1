#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/app/WindowSystem.h"

struct SDL_Window;
union SDL_Event;

// The window system over SDL2: one resizable window with an OpenGL ES 3
// surface (4x multisampled when the driver offers it). The mouse with its
// left button held is one touch, every finger another; keys arrive with their
// keyboard usage codes (SDL's scancodes are those codes); a minimised or
// hidden window is the background. SDL_VIDEODRIVER=offscreen runs it with no
// display. Frames are shown in step with the display (vsync) where the
// driver offers it; the application runner's timer paces them otherwise.
// Main thread.
class SdlWindowSystem : public WindowSystem {
 public:
  // Null (and a system log line) when SDL or the window cannot start.
  static std::unique_ptr<SdlWindowSystem> create(const std::string& title, Size size);
  ~SdlWindowSystem() override;

  Size windowSize() override;
  double nativeScale() override;
  std::unique_ptr<RenderContext> createContext(int apiVersion) override;
  void setMultisample(int samples) override { multisample_ = samples; }
  void bindDrawable() override;
  void present() override;
  bool pollEvent(PlatformEvent& event) override;
  double seconds() override;
  void waitUntil(double time) override;
  void setTitle(const std::string& title) override;
  void setTextInput(bool on) override;
  void setMinimumSize(Size size) override;
  // The window's display mode rate; 60 when the driver does not say.
  double refreshRate() override;
  // The window's surface in pixels (larger than its size on a dense display).
  Size drawableSize();
  // True with SDL's offscreen driver: no display, nothing shows the frames.
  bool isOffscreen() const { return offscreen_; }

  SDL_Window* window() const { return window_; }

  // Identity of the mouse pointer's touch; fingers get their own.
  static constexpr std::uint64_t mouseIdentity = 1;

 private:
  SdlWindowSystem() = default;
  bool translate(const SDL_Event& in, PlatformEvent& out);
  Key keyOf(const SDL_Event& in) const;

  SDL_Window* window_ = nullptr;
  int multisample_ = 4;
  bool offscreen_ = false;
  bool mouseDown_ = false;
};
