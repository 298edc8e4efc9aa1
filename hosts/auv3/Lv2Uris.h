#pragma once

// The names the plug-in's LV2 bundle gives itself; hosts and the bundle's
// descriptions use the same texts.
namespace lv2uris {

inline constexpr const char* kPlugin = "urn:tarvofx:auv3";
inline constexpr const char* kUi = "urn:tarvofx:auv3#ui";
// Factory preset n is kPresetPrefix followed by n (0-based, the unit's order).
inline constexpr const char* kPresetPrefix = "urn:tarvofx:auv3#preset-";
// The state key under which the unit's preset document is saved.
inline constexpr const char* kStateDocument = "urn:tarvofx:auv3#document";
// The state key under which the control-port values the plug-in last saw are
// saved, so that a restore can tell the host's restored values from changes.
inline constexpr const char* kStatePorts = "urn:tarvofx:auv3#ports";
// The bundle's folder and files.
inline constexpr const char* kBundleName = "Tarvo FX AUv3.lv2";
// The sound's library; the editor is a library of its own beside it.
inline constexpr const char* kBinary = "tarvofx-auv3.so";
inline constexpr const char* kUiBinary = "tarvofx-auv3-ui.so";
inline constexpr const char* kPluginFile = "tarvofx-auv3.ttl";
inline constexpr const char* kPresetsFile = "presets.ttl";

}  // namespace lv2uris
