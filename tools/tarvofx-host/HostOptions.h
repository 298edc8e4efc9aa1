#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/tarvofx-host/HostFailure.h"
#include "tools/tarvofx-host/WavFormat.h"

// The options `--help` lists (kHostUsage), as given: checked on their own
// here, and against the plug-in and the files when the command runs.
struct HostOptions {
  std::string plugin, in, out, loadState, saveState, userPreset, saveUserPreset, preset;
  std::optional<WavFormat::Encoding> format;
  bool stopped = false, listPresets = false, listParameters = false, help = false, verbose = false;
  double tail = 0, tempo = 120, preroll = 0.2;  // seconds, beats per minute, seconds
  std::uint32_t block = 512;                    // frames per render call
  std::vector<std::string> params, midi;        // as given: NAME=VALUE[@FRAME], HEX,...[@FRAME]

  // A failure (status 2) names the first mistake.
  static std::optional<HostFailure> parse(const std::vector<std::string>& args, HostOptions& options);
};

extern const char* const kHostUsage;
