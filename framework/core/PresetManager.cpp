#include "framework/core/PresetManager.h"

PresetManager::PresetManager(Plugin* plugin)
    : plugin(plugin), getUserPresetNamesCallback([] { return std::vector<std::string>(); }) {}
