#pragma once

#include <memory>

class App;
struct Graphics;
class Plugin;

// The only way the hosts obtain the system's plug-in and editor. Main thread.
// Nothing is caught here: a failure reaches the host, which shows it.

// Writes "Instantiating plugin" on standard output; a new effects engine.
std::shared_ptr<Plugin> instantiatePlugin();
// The editor for `plugin`; the standalone build also starts the device audio.
std::shared_ptr<App> instantiatePluginEditor(Graphics& g, std::shared_ptr<Plugin> plugin);
// Standalone build: engine and editor in one step.
std::shared_ptr<App> instantiateApp(Graphics& g);
// Standalone build: always true.
bool hasPlugin();
