#pragma once

#include <functional>
#include <string>
#include <vector>

class Plugin;

// The plug-in's store of factory presets (bundle data folder) and user
// presets (documents folder).
class PresetManager {
 public:
  explicit PresetManager(Plugin* plugin);

  Plugin* plugin = nullptr;
  std::vector<std::string> factoryPresetNames;
  std::string currentPresetName;
  std::function<std::vector<std::string>()> getUserPresetNamesCallback;
};
