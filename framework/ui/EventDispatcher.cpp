/*
 * Feeds one app its input and its frame timing. Touches and wheel turns owe a frame and go to the
 * app's hook, then to the layer tree. drawFrame runs a whole frame, while advance and render split
 * one for views that draw only on demand. needsDisplay combines the owed flag, the overlay change
 * count and the tree's animation, and frameDrawn clears the first two after each drawn frame.
 */
#include "framework/ui/EventDispatcher.h"

#include <chrono>
#include <cstdint>
#include <iostream>
#include <utility>

#include "framework/core/Files.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Vbo.h"
#include "framework/ui/App.h"
#include "framework/ui/EventListeners.h"
#include "framework/ui/RootLayer.h"

// The default step clock reads the framework's frame clock; a view may replace it before the first
// advance.
EventDispatcher::EventDispatcher(std::shared_ptr<App> a)
    : clock([] { return static_cast<double>(getSeconds()); }), app(std::move(a)) {}

EventDispatcher::~EventDispatcher() { std::cout << "Bye bye event dispatcher" << std::endl; }

void EventDispatcher::touchDown(float x, float y, int id) {
  frameOwed = true;
  lastX = x;
  lastY = y;
  touchStates[id] = true;
  app->touchDown(x, y, id);
  app->root->_touchDown(x, y, id);
}

void EventDispatcher::touchMoved(float x, float y, int id) {
  frameOwed = true;
  lastX = x;
  lastY = y;
  touchStates[id] = true;
  app->touchMoved(x, y, id);
  app->root->_touchMoved(x, y, id);
}

void EventDispatcher::touchUp(float x, float y, int id) {
  frameOwed = true;
  lastX = x;
  lastY = y;
  touchStates[id] = false;
  app->touchUp(x, y, id);
  app->root->_touchUp(x, y, id);
}

void EventDispatcher::mouseScrolled(float x, float y, float dx, float dy) {
  frameOwed = true;
  lastX = x;
  lastY = y;
  if (Layer* target = app->root->wheelTarget(x, y)) {
    // The layer's hook takes points in its parent's space.
    float px = x, py = y;
    // Subtracts every ancestor's offset: a point (100, 50) over a target whose two ancestors sit
    // at (10, 0) and (5, 5) arrives as (85, 45).
    for (Layer* p = target->getParent(); p != nullptr; p = p->getParent()) {
      px -= p->x;
      py -= p->y;
    }
    target->mouseScrolled(px, py, dx, dy);
  }
}

void EventDispatcher::drawFrame() {
  Graphics& g = app->g;
  Vbo::resetDrawStats();
  g.setupView(true, 0, 0);
  g.frameNum++;
  app->mainThreadRunner.pollMainThreadQueue();
  app->update();
  // Layer updates run once per call here, whatever time has passed, unlike in advance.
  app->root->_update();
  callUpdateListeners();
  const double t = getSeconds();
  g.frameDelta = t - g.currFrameTime;
  g.currFrameTime = t;
  app->draw();
  app->root->_draw();
  app->drawAfterUI();
  callDrawListeners();
  frameDrawn();
}

void EventDispatcher::advance() {
  Graphics& g = app->g;
  const std::uint64_t tasksBefore = app->mainThreadRunner.tasksRun();
  app->mainThreadRunner.pollMainThreadQueue();
  // Any task that ran may have changed what is shown, so it owes a frame.
  if (app->mainThreadRunner.tasksRun() != tasksBefore) frameOwed = true;
  app->update();
  const double now = clock ? clock() : static_cast<double>(getSeconds());
  if (!stepClockStarted) {
    stepClockStarted = true;
    // Starting the clock one step in the past gives the first advance a step's worth of elapsed
    // time instead of none.
    stepClock = now - stepSeconds;
  }
  // Truncation carries the fraction over: 0.04 s elapsed gives 2 steps, stepClock moves on by 2/60
  // s, and about 0.0067 s is left for the next tick.
  int steps = static_cast<int>((now - stepClock) / stepSeconds);
  if (steps > maxStepsPerFrame) {
    // Back from a pause: the animations go on from where they were.
    stepClock = now - maxStepsPerFrame * stepSeconds;
    steps = maxStepsPerFrame;
  }
  for (int i = 0; i < steps; ++i) {
    // A step taken while a layer moves changes the picture, the step that
    // ends the motion included: the state after it is owed a frame.
    if (!frameOwed && app->root->anyAnimating()) frameOwed = true;
    app->root->_update();
  }
  stepClock += steps * stepSeconds;
  callUpdateListeners();
  const double t = getSeconds();
  g.frameDelta = t - g.currFrameTime;
  g.currFrameTime = t;
  // A value moved from outside stays owed until a frame has shown it.
  if (app->valuesChanged()) frameOwed = true;
}

void EventDispatcher::render() {
  Graphics& g = app->g;
  Vbo::resetDrawStats();
  g.setupView(true, 0, 0);
  g.frameNum++;
  app->draw();
  app->root->_draw();
  app->drawAfterUI();
  callDrawListeners();
  frameDrawn();
}

bool EventDispatcher::needsDisplay() const {
  return frameOwed || overlayNow() != overlayDrawn || app->root->anyAnimating();
}

void EventDispatcher::frameDrawn() {
  frameOwed = false;
  overlayDrawn = overlayNow();
}

bool EventDispatcher::openUrl(std::string url) { return app->openUrl(url); }

void initLumo(std::shared_ptr<App> app) {
  // Headless apps skip only the graphics; the time origin is set either way.
  if (!app->isHeadless()) app->g.initGraphics();
  Globals::startTime = std::chrono::steady_clock::now();
}
