/*
 * Provides test contexts and turns the test's helper calls into queued platform events. pollEvent
 * hands these events to the runner one at a time, first in, first out.
 */
#include "platform/app/ScriptedWindowSystem.h"

#include <utility>

#include "platform/app/RenderContext.h"

namespace {

// Drawing goes to the context the test made current.
class ScriptedContext : public RenderContext {
 public:
  // Always succeeds, because the test makes its own context current.
  bool makeCurrent() override { return true; }
};

}  // namespace

std::unique_ptr<RenderContext> ScriptedWindowSystem::createContext(int apiVersion) {
  // Counts creations so a test can check how many contexts the runner asked for.
  ++contextsMade;
  auto context = std::make_unique<ScriptedContext>();
  // The requested version is only recorded; a ScriptedContext behaves the same for any version.
  context->apiVersion = apiVersion;
  return context;
}

bool ScriptedWindowSystem::pollEvent(PlatformEvent& event) {
  // An empty queue ends the runner's polling for this step.
  if (events.empty()) return false;
  // The event is moved out before pop_front destroys the front element.
  event = std::move(events.front());
  events.pop_front();
  return true;
}

void ScriptedWindowSystem::touch(PlatformEvent::Type type, std::uint64_t identity, double x, double y) {
  PlatformEvent event;
  event.type = type;
  // Each helper sends a single touch; several touches at once need an event built by hand and
  // passed to push.
  event.touches.push_back({identity, {x, y}});
  push(std::move(event));
}

void ScriptedWindowSystem::key(PlatformEvent::Type type, Key key) {
  PlatformEvent event;
  event.type = type;
  event.press.key = std::move(key);
  push(std::move(event));
}

void ScriptedWindowSystem::text(const std::string& typed) {
  PlatformEvent event;
  event.type = PlatformEvent::Type::TextInput;
  event.text = typed;
  push(std::move(event));
}

void ScriptedWindowSystem::wheel(double x, double y, double dx, double dy) {
  PlatformEvent event;
  event.type = PlatformEvent::Type::Scrolled;
  // No flip is applied here: dx and dy reach the view exactly as the test gave them.
  event.wheel.location = {x, y};
  event.wheel.delta = {dx, dy};
  push(std::move(event));
}
