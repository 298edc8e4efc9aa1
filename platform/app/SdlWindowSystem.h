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
  // The window's display mode rate; 60 when the driver does not say.
  double refreshRate() override;
  // The window's surface in pixels (larger than its size on a dense display).
  Size drawableSize();
  // Compares by reading the frame back before it is shown. Offscreen nobody
  // sees the frames, so none shows a change: they come at the still rate
  // (the frame step still runs the app's tasks) with no read-back.
  void setCompareFrames(bool on) override {
    compareRequested_ = on;
    compare_ = on && !offscreen_;
  }
  FrameChange lastFrameChange() override { return offscreen_ && compareRequested_ ? FrameChange::Same : change_; }
  // True with SDL's offscreen driver: no display, nothing shows the frames.
  bool isOffscreen() const { return offscreen_; }

  SDL_Window* window() const { return window_; }

  // Identity of the mouse pointer's touch; fingers get their own.
  static constexpr std::uint64_t mouseIdentity = 1;

 private:
  SdlWindowSystem() = default;
  bool translate(const SDL_Event& in, PlatformEvent& out);
  FrameChange compareFrame();
  Key keyOf(const SDL_Event& in) const;

  SDL_Window* window_ = nullptr;
  int multisample_ = 4;
  bool offscreen_ = false;
  bool compare_ = false;
  bool compareRequested_ = false;
  FrameChange change_ = FrameChange::Unknown;
  std::vector<unsigned char> frame_, previous_;
  // Resolve target of a multisampled surface, in the window's context (it
  // goes with the context).
  unsigned resolveFbo_ = 0, resolveColor_ = 0;
  int resolveWidth_ = 0, resolveHeight_ = 0;
  bool mouseDown_ = false;
};
