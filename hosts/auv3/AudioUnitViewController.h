#pragma once

#include <functional>
#include <memory>

#include "framework/graphics/Graphics.h"
#include "platform/audiounit/AUAudioUnitFactory.h"
#include "platform/audiounit/AUViewController.h"

class App;
class LumoEffectAU;
class LumoKitView;
class LumoKitViewController;
class Plugin;
class PluginEditor;

// The plug-in's view controller: the host asks it for the audio unit, and on
// the first appearance of its view it builds the editor for the unit's
// plug-in and shows the editor's GL view as its only subview, sized to its
// own. Appearance, disappearance and memory warnings go on to the editor.
// Main thread; owns the unit, the editor and its views, shares the plug-in.
class AudioUnitViewController : public AUViewController, public AUAudioUnitFactory {
 public:
  using EditorFactory = std::function<std::shared_ptr<App>(Graphics& g, std::shared_ptr<Plugin> plugin)>;

  // `editorFactory` makes the editor for a plug-in (and may size `g`).
  explicit AudioUnitViewController(EditorFactory editorFactory);
  ~AudioUnitViewController() override;

  // Writes "LUMO: createAudioUnitWithComponentDescription" to the system log.
  // A unit that cannot be made answers null with `error` filled and leaves
  // the controller without a plug-in, so that no editor is built.
  std::shared_ptr<AudioUnitBase> createAudioUnit(const AudioComponentDescription& description,
                                                 AudioUnitError* error) override;
  // A unit the host already made elsewhere (a plug-in host that instantiates
  // the unit before it shows any view): the controller shares it, and its
  // plug-in, as if it had made it. Null leaves the controller without one.
  void adoptAudioUnit(std::shared_ptr<LumoEffectAU> unit);

  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void didReceiveMemoryWarning() override;
  void viewWillTransitionToSize(Size size) override;

  std::shared_ptr<LumoEffectAU> getAudioUnit() const { return audioUnit; }
  std::shared_ptr<Plugin> getPlugin() const { return plugin; }
  std::shared_ptr<PluginEditor> getEditor() const { return app; }
  LumoKitViewController* getGLViewController() const { return vc.get(); }
  LumoKitView* getGLView() const { return glView; }
  Graphics& graphics() { return g; }

 private:
  void setup();
  // Makes the GL view the only subview.
  void addGLView();
  // Sizes the GL view to this view and, once the editor is set up, tells it
  // the window's size.
  void tryToResize();

  EditorFactory editorFactory;
  std::shared_ptr<LumoKitViewController> vc;
  LumoKitView* glView = nullptr;  // the view of vc, which owns it
  Graphics g;
  std::shared_ptr<LumoEffectAU> audioUnit;
  std::shared_ptr<Plugin> plugin;
  std::shared_ptr<PluginEditor> app;
};
