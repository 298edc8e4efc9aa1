#include "framework/ui/EventDispatcher.h"

#include <chrono>
#include <iostream>
#include <utility>

#include "framework/core/Files.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Vbo.h"
#include "framework/ui/App.h"
#include "framework/ui/EventListeners.h"
#include "framework/ui/RootLayer.h"

EventDispatcher::EventDispatcher(std::shared_ptr<App> a) : app(std::move(a)) {}

EventDispatcher::~EventDispatcher() { std::cout << "Bye bye event dispatcher" << std::endl; }

void EventDispatcher::touchDown(float x, float y, int id) {
  lastX = x;
  lastY = y;
  touchStates[id] = true;
  app->touchDown(x, y, id);
  app->root->_touchDown(x, y, id);
}

void EventDispatcher::touchMoved(float x, float y, int id) {
  lastX = x;
  lastY = y;
  touchStates[id] = true;
  app->touchMoved(x, y, id);
  app->root->_touchMoved(x, y, id);
}

void EventDispatcher::touchUp(float x, float y, int id) {
  lastX = x;
  lastY = y;
  touchStates[id] = false;
  app->touchUp(x, y, id);
  app->root->_touchUp(x, y, id);
}

void EventDispatcher::drawFrame() {
  Graphics& g = app->g;
  Vbo::resetDrawStats();
  g.setupView(true, 0, 0);
  g.frameNum++;
  app->mainThreadRunner.pollMainThreadQueue();
  app->update();
  app->root->_update();
  callUpdateListeners();
  const double t = getSeconds();
  g.frameDelta = t - g.currFrameTime;
  g.currFrameTime = t;
  app->draw();
  app->root->_draw();
  app->drawAfterUI();
  callDrawListeners();
}

bool EventDispatcher::openUrl(std::string url) { return app->openUrl(url); }

void initLumo(std::shared_ptr<App> app) {
  if (!app->isHeadless()) app->g.initGraphics();
  Globals::startTime = std::chrono::steady_clock::now();
}
