#pragma once

#include <string>

class LumoEffectAU;

// The LV2 bundle's descriptions, written from a live unit at build time so
// that the ports' names, symbols, ranges and defaults and the presets' values
// are the unit's own: manifest.ttl, the plug-in's description and the
// factory presets (each with its port values and the whole preset document
// as state).
namespace lv2description {

struct Files {
  std::string manifest;
  std::string plugin;
  std::string presets;
};

// The port symbol of a parameter name: lower case, anything but letters and
// digits as "_" ("TEMPO DELAY" gives "tempo_delay").
std::string portSymbol(const std::string& name);

// The three texts for `unit`. The port defaults are the values the unit
// reports now; the unit then loads each factory preset in turn (and is left
// with the last one).
Files describe(LumoEffectAU& unit);

// Writes the three files into `folder` (created when missing) for a new unit.
// False, with `error` set, when a file cannot be written.
bool writeBundleDescription(const std::string& folder, std::string& error);

// The build's generator: argv[1] is the bundle folder. Exit status 0 on success.
int describeBundleMain(int argc, char** argv);

}  // namespace lv2description
