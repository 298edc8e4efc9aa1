#pragma once

#include <map>
#include <memory>
#include <string>

class App;

// Routes what one platform view receives to its app: touches (the app's hook,
// then the layer tree), the frame step and opened URLs. Main thread only.
class EventDispatcher {
 public:
  explicit EventDispatcher(std::shared_ptr<App> app);
  // Prints "Bye bye event dispatcher" on standard output.
  virtual ~EventDispatcher();
  EventDispatcher(const EventDispatcher&) = delete;
  EventDispatcher& operator=(const EventDispatcher&) = delete;

  // Surface pixels, origin top left; ids are small and non-negative.
  void touchDown(float x, float y, int id);
  void touchMoved(float x, float y, int id);
  void touchUp(float x, float y, int id);

  // One frame: reset draw statistics, camera, frame counter, main-thread
  // tasks, App::update, layer updates, update listeners, frame clock,
  // App::draw, the layer tree, App::drawAfterUI, draw listeners.
  void drawFrame();

  bool openUrl(std::string url);

  std::shared_ptr<App> app;
  float lastX = 0;
  float lastY = 0;
  // True after a touch began or moved, false after it ended.
  std::map<int, bool> touchStates;
  // Set by the platform view right after App::setup on the first frame.
  bool setupDone = false;
};

// The framework's first-frame start-up: the graphics (unless the app is
// headless), then the origin of getSeconds.
void initLumo(std::shared_ptr<App> app);
