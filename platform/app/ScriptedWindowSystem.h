#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "platform/app/WindowSystem.h"

// A window system with no display, for tests: events come from a queue the
// test fills, time advances only when the runner waits, and drawing goes to
// whatever target `onBindDrawable` binds (a test's framebuffer object) with
// the context the test made current.
class ScriptedWindowSystem : public WindowSystem {
 public:
  Size windowSize() override { return size; }
  double nativeScale() override { return scale; }
  std::unique_ptr<RenderContext> createContext(int apiVersion) override;
  void setMultisample(int samples) override { multisample = samples; }
  void bindDrawable() override {
    if (onBindDrawable) onBindDrawable();
  }
  void present() override { ++presented; }
  bool pollEvent(PlatformEvent& event) override;
  double seconds() override { return clock; }
  void waitUntil(double time) override {
    if (time > clock) clock = time;
  }
  void setTitle(const std::string& t) override { title = t; }
  void setTextInput(bool on) override { textInput = on; }
  void setMinimumSize(Size s) override { minimumSize = s; }

  // Queues events for the runner's next step.
  void push(PlatformEvent event) { events.push_back(std::move(event)); }
  void touch(PlatformEvent::Type type, std::uint64_t identity, double x, double y);
  void key(PlatformEvent::Type type, Key key);
  void text(const std::string& typed);
  // A wheel turn at (x, y) by (dx, dy) notches.
  void wheel(double x, double y, double dx, double dy);

  Size size{320, 240};
  double scale = 2;
  double clock = 0;
  int multisample = -1;  // -1: never set
  int presented = 0;
  int contextsMade = 0;
  std::string title;
  bool textInput = false;
  Size minimumSize;
  std::function<void()> onBindDrawable;
  std::deque<PlatformEvent> events;
};
