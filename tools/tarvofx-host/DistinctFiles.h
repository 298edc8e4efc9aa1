#pragma once

#include <optional>
#include <string>

#include "tools/tarvofx-host/HostFailure.h"
#include "tools/tarvofx-host/HostOptions.h"

// Files a command writes must not be files it reads or writes otherwise:
// only the output may replace the input (not when it is a stream, written
// while the input is read), and a saved state the one loaded. Two outputs in
// one stream (--out /dev/stdout with --save-state /dev/stderr, given 2>&1)
// are one file too.
class DistinctFiles {
 public:
  // `userPresetFile`: the file --save-user-preset writes (empty: none, or
  // not known yet). A failure (status 2) names the two options.
  static std::optional<HostFailure> check(const HostOptions& options, const std::string& userPresetFile);

  // Whether two paths name one file: the same file when both exist, else
  // the same place once links are followed.
  static bool same(const std::string& a, const std::string& b);
};
