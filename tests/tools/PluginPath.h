#pragma once

#include <string>

// The built plug-in the tools' tests load: its LV2 bundle, holding one shared
// library and its data/ folder.
inline const std::string kPluginPath = std::string(TARVO_BINARY_DIR) + "/lv2/Tarvo FX AUv3.lv2";
