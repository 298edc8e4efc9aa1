// The extension's editor factory: the host drives the plug-in, so the editor
// makes no audio of its own.

#include <memory>
#include <stdexcept>

#include "editor/Factories.h"
#include "editor/TarvoFXApp.h"
#include "engine/TarvoFXEngine.h"
#include "framework/graphics/Graphics.h"

std::shared_ptr<App> instantiatePluginEditor(Graphics& g, std::shared_ptr<Plugin> plugin) {
  // Replaced by the view's real size on its first frame.
  g.width = 1024;
  g.height = 670;
  auto engine = std::dynamic_pointer_cast<TarvoFXEngine>(plugin);
  // The editor works on the engine throughout: no editor without one.
  if (!engine) throw std::invalid_argument("The editor needs the effects engine");
  return std::make_shared<TarvoFXApp>(g, std::move(engine));
}
