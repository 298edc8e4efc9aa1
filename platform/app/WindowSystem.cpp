#include "platform/app/WindowSystem.h"

namespace {
WindowSystem* currentSystem = nullptr;
}

WindowSystem* WindowSystem::current() { return currentSystem; }

void WindowSystem::setCurrent(WindowSystem* system) { currentSystem = system; }
