#pragma once

#include <string>

#include "framework/core/AudioIO.h"
#include "framework/core/MainThreadRunner.h"
#include "framework/ui/Dialogs.h"

struct Graphics;
class RootLayer;
class AlertPresenter;

// A program the framework shows: its layer tree, the drawing context of its
// view, its dialogs and main-thread tasks, and hooks that do nothing until a
// subclass fills them. Every hook runs on the main thread except audioIn and
// audioOut, which run on the device's audio thread.
//
// Call order: construction; on the first frame the graphics start-up, the
// surface size and setup() (exactly once, before any resized, memoryWarning
// or opened file); then the frame step every frame, with input, resize and
// life-cycle hooks between frames.
class App : public AudioIO {
 public:
  // Creates the root layer ("root", on g).
  explicit App(Graphics& g);

  // True skips the graphics start-up.
  virtual bool isHeadless() { return false; }
  // Deletes the layer tree.
  virtual ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  virtual void keyDown(int key) { (void)key; }
  virtual void keyUp(int key) { (void)key; }
  virtual void setPaused(bool paused) { (void)paused; }
  // Surface pixels, origin top left; called before the layer tree sees the
  // touch, which this hook cannot stop.
  virtual void touchDown(float x, float y, int id) { (void)x, (void)y, (void)id; }
  virtual void touchMoved(float x, float y, int id) { (void)x, (void)y, (void)id; }
  virtual void touchUp(float x, float y, int id) { (void)x, (void)y, (void)id; }
  virtual void resized() {}
  virtual void memoryWarning() {}
  virtual void setup() {}
  virtual void update() {}
  // Before the layer tree is drawn.
  virtual void draw() {}
  // After the layer tree is drawn.
  virtual void drawAfterUI() {}
  virtual void willTerminate() {}
  virtual void didEnterBackground() {}
  virtual void willEnterForeground() {}
  // True when what the app shows has moved since the last call without
  // input (a value from the host or the audio thread, a level meter). Called
  // once a frame tick, after update; the layer tree's animations and input
  // are known without it.
  virtual bool valuesChanged() { return false; }
  // True when the app handled the URL or file path.
  virtual bool openUrl(std::string url) {
    (void)url;
    return false;
  }

  RootLayer* root;  // owned
  Graphics& g;
  Dialogs dialogs;
  // The platform view controller that shows the app, set by the host; the
  // dialogs present on it. Not owned.
  AlertPresenter* viewController = nullptr;
  // The app's window, set by the standalone host. Not owned.
  void* window = nullptr;
  MainThreadRunner mainThreadRunner;
};
