#include "platform/app/WindowSystem.h"

namespace {
WindowSystem* currentSystem = nullptr;
unsigned long lastSerial = 0;
}  // namespace

WindowSystem::WindowSystem() : serial_(++lastSerial) {}

// A window system that goes away stops being the current one.
WindowSystem::~WindowSystem() {
  if (currentSystem == this) currentSystem = nullptr;
}

WindowSystem* WindowSystem::current() { return currentSystem; }

void WindowSystem::setCurrent(WindowSystem* system) { currentSystem = system; }
