#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

class App;
class Layer;

// Routes what one platform view receives to its app: touches (the app's hook,
// then the layer tree), wheel turns, the frame step and opened URLs. Knows
// whether the screen must be drawn again (needsDisplay): the rule for both
// deliverables' frames lives here. Main thread only.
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
  // changed. `advance` is the frame tick: the main-thread tasks and
  // App::update, then the layers' updates once for every 1/60 s of `clock`
  // time gone by (so animations keep their speed whatever the frame rate; at
  // most `maxStepsPerFrame` after a pause), then the update listeners, then
  // App::valuesChanged. `render` draws what `advance` left.
  void advance();
  void render();
  static constexpr double stepSeconds = 1.0 / 60;
  static constexpr int maxStepsPerFrame = 8;
  // Monotonic seconds for `advance`; the frame clock of the framework unless
  // replaced (a view sets its window system's clock).
  std::function<double()> clock;

  // Whether a frame is owed: the next one would differ from the last one
  // drawn. Owed after input, a task, a resize or anything else that asked
  // (setNeedsDisplay), after every animation step taken while a shown layer
  // moves (the one that ends the motion included), while a layer moves,
  // after a value the app reports moved from outside (seen by `advance`)
  // and after a change of what is drawn over the app. Owed until a frame is
  // drawn. No side effect: ask it as often as wanted. Both deliverables'
  // views draw exactly when this says so, so the last frame drawn always
  // shows the tree as it is once it has come to rest.
  bool needsDisplay() const;
  // Nothing owed: the last frame drawn shows the tree as it is.
  bool atRest() const { return !needsDisplay(); }
  void setNeedsDisplay() { frameOwed = true; }
  // The change count of what the view draws over the app's frame (its
  // alerts); a count other than the one at the last frame owes a frame.
  // Unset: nothing is drawn over the app.
  std::function<unsigned long()> overlayChanges;

  bool openUrl(std::string url);

  std::shared_ptr<App> app;
  float lastX = 0;
  float lastY = 0;
  // True after a touch began or moved, false after it ended.
  std::map<int, bool> touchStates;
  // Set by the platform view right after App::setup on the first frame.
  bool setupDone = false;

 private:
  // A frame is drawn: nothing is owed until something changes again.
  void frameDrawn();
  unsigned long overlayNow() const { return overlayChanges ? overlayChanges() : 0; }

  // The one record of what is owed (with the layers' motion, which the tree
  // itself reports). True until the first frame.
  bool frameOwed = true;
  unsigned long overlayDrawn = 0;  // overlayChanges at the last frame
  bool stepClockStarted = false;
  double stepClock = 0;
};

// The framework's first-frame start-up: the graphics (unless the app is
// headless), then the origin of getSeconds.
void initLumo(std::shared_ptr<App> app);
