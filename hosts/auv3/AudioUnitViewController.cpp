/*
 * Connects the host's view lifecycle to the plug-in's editor. createAudioUnit builds a
 * LumoEffectAU and turns any exception into the host's error, while adoptAudioUnit takes a unit
 * made elsewhere; both set plugin from the unit. Once a plugin exists, viewWillAppear asks the
 * factory for a PluginEditor and installs its view controller's view filling this view. Later
 * appearances, layouts and memory warnings are passed on to that editor.
 */
#include "hosts/auv3/AudioUnitViewController.h"

#include <exception>
#include <utility>

#include "framework/core/Plugin.h"
#include "framework/ui/EventDispatcher.h"
#include "framework/ui/PluginEditor.h"
#include "hosts/auv3/LumoEffectAU.h"
#include "hosts/view/LumoKitView.h"
#include "hosts/view/LumoKitViewController.h"
#include "platform/app/Window.h"
#include "platform/foundation/SystemLog.h"

AudioUnitViewController::AudioUnitViewController(EditorFactory editorFactory)
    : editorFactory(std::move(editorFactory)) {
  setup();
}

// The editor goes before its views, and the views before the unit.
AudioUnitViewController::~AudioUnitViewController() {
  // Removing the subviews first takes glView out of the view hierarchy before its controller and
  // the editor are released.
  view().removeAllSubviews();
  glView = nullptr;
  vc.reset();
  app.reset();
}

void AudioUnitViewController::setup() {
  app.reset();
  plugin.reset();
  audioUnit.reset();
  preferredContentSize = {500, 800};
}

std::shared_ptr<AudioUnitBase> AudioUnitViewController::createAudioUnit(
    const AudioComponentDescription& description, AudioUnitError* error) {
  // Resetting first means a failed construction returns null and clears plugin, rather than
  // leaving the previous unit in place.
  audioUnit.reset();
  try {
    audioUnit = std::make_shared<LumoEffectAU>(description);
  } catch (const std::exception& e) {
    if (error != nullptr) *error = {AudioUnitStatus::failedInitialization, e.what()};
  } catch (...) {
    if (error != nullptr) *error = {AudioUnitStatus::failedInitialization, "unknown failure"};
  }
  plugin = audioUnit ? audioUnit->getPlugin() : nullptr;
  SystemLog::write("LUMO: createAudioUnitWithComponentDescription");
  return audioUnit;
}

void AudioUnitViewController::adoptAudioUnit(std::shared_ptr<LumoEffectAU> unit) {
  audioUnit = std::move(unit);
  plugin = audioUnit ? audioUnit->getPlugin() : nullptr;
}

void AudioUnitViewController::viewWillAppear(bool /*animated*/) {
  // The editor is built at most once, and only after a unit has supplied a plugin; later
  // appearances reuse app.
  if (app || !plugin) return;
  std::shared_ptr<App> made = editorFactory ? editorFactory(g, plugin) : nullptr;
  auto editor = std::dynamic_pointer_cast<PluginEditor>(made);
  if (!editor) {
    // Nothing to show: a factory that made no editor leaves the view empty.
    SystemLog::write("LUMO: no editor for the plug-in");
    return;
  }
  app = std::move(editor);
  vc = std::make_shared<LumoKitViewController>(app);
  app->viewController = vc.get();
  glView = vc->getView();
  const Rect frame = view().frame();
  glView->setBounds({0, 0, frame.width, frame.height});
  addGLView();
}

void AudioUnitViewController::viewDidAppear(bool /*animated*/) {
  SystemLog::write("LUMO: viewDidAppear");
  // addGLView clears all subviews before adding, so calling it from both appearance callbacks
  // leaves a single copy of glView.
  addGLView();
  tryToResize();
  if (app) app->viewAppeared();
}

void AudioUnitViewController::viewWillDisappear(bool /*animated*/) {
  if (app) app->viewDisappearing();
}

void AudioUnitViewController::viewDidLayoutSubviews() { tryToResize(); }

void AudioUnitViewController::didReceiveMemoryWarning() {
  if (glView == nullptr) return;
  std::shared_ptr<EventDispatcher> dispatcher = glView->getEventDispatcher();
  // The warning reaches the editor only after the dispatcher has finished setup and holds an app.
  if (dispatcher && dispatcher->setupDone && dispatcher->app) dispatcher->app->memoryWarning();
}

void AudioUnitViewController::viewWillTransitionToSize(Size /*size*/) {
  SystemLog::write("LUMO: Size change whaaa");
}

void AudioUnitViewController::addGLView() {
  view().removeAllSubviews();
  if (glView != nullptr) view().addSubview(glView);
}

void AudioUnitViewController::tryToResize() {
  Window* window = view().window();
  if (window == nullptr || glView == nullptr) {
    SystemLog::write("Window null");
    return;
  }
  const Rect frame = view().frame();
  glView->setBounds({0, 0, frame.width, frame.height});
  std::shared_ptr<EventDispatcher> dispatcher = glView->getEventDispatcher();
  // Before the dispatcher's setup is done, only the bounds follow the frame; the editor is not
  // told of the new size.
  if (dispatcher && dispatcher->setupDone) vc->viewWillTransitionToSize(window->bounds().size());
}
