#pragma once

#include <string>

// A parameter's LV2 port symbol: lower-case letters, digits and '_' for
// anything else ("TEMPO DELAY" is tempo_delay), never starting with a digit.
// The plug-in's description and the offline host's --param agree through it.
std::string lv2PortSymbol(const std::string& name);
