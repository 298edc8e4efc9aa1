#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

class App;
class Layer;

// Routes what one platform view receives to its app: touches (the app's hook,
// then the layer tree), wheel turns, the frame step and opened URLs. Knows
// whether the screen must be drawn again: after input, a main-thread task, a
// moving value the app reports or a running animation. Main thread only.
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
  // A wheel turn over the surface point (x, y): `dy` > 0 turns the content
  // down (towards its start). Goes to the topmost shown layer under the point
  // that takes wheel turns, else its nearest ancestor that does.
  void mouseScrolled(float x, float y, float dx, float dy);

  // One frame: reset draw statistics, camera, frame counter, main-thread
  // tasks, App::update, layer updates, update listeners, frame clock,
  // App::draw, the layer tree, App::drawAfterUI, draw listeners. The layers'
  // updates run once.
  void drawFrame();

  // The two halves of a frame for a view that draws only when something
  // changed. `advance` runs the main-thread tasks and App::update, then the
  // layers' updates once for every 1/60 s of `clock` time gone by (so
  // animations keep their speed whatever the frame rate; at most
  // `maxStepsPerFrame` after a pause), then the update listeners. `render`
  // draws what `advance` left.
  void advance();
  void render();
  static constexpr double stepSeconds = 1.0 / 60;
  static constexpr int maxStepsPerFrame = 8;
  // Monotonic seconds for `advance`; the frame clock of the framework unless
  // replaced (a view sets its window system's clock).
  std::function<double()> clock;

  // True when the next frame would differ from the last one drawn: input or a
  // task since, an animation step taken (the one that ended it included), an
  // animation running, the app's values moved, or asked for. Both
  // deliverables' views draw exactly when this says so, so the last frame
  // drawn always shows the tree as it is once it has come to rest.
  bool needsDisplay();
  // Nothing owed: the last frame drawn shows the tree as it is and no shown
  // layer moves. Values moved from outside are not seen until needsDisplay.
  bool atRest() const;
  void setNeedsDisplay() { displayRequested = true; }

  bool openUrl(std::string url);

  std::shared_ptr<App> app;
  float lastX = 0;
  float lastY = 0;
  // True after a touch began or moved, false after it ended.
  std::map<int, bool> touchStates;
  // Set by the platform view right after App::setup on the first frame.
  bool setupDone = false;

 private:
  bool displayRequested = true;
  bool stepClockStarted = false;
  double stepClock = 0;
};

// The framework's first-frame start-up: the graphics (unless the app is
// headless), then the origin of getSeconds.
void initLumo(std::shared_ptr<App> app);
