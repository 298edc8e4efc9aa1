#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/ScopedEnvironmentVariable.h"
#include "support/TempFolder.h"

namespace testsupport {

// A fresh, empty data folder standing in for the bundle's data/: sets
// TARVOFX_DATA_DIR to a temporary folder while alive, so dataPath("x")
// resolves to path() + "/x". Fill it with add().
class TempDataFolder {
 public:
  TempDataFolder();

  const std::string& path() const { return folder_.path(); }
  // Writes a file at a path relative to the folder, creating its folders.
  void add(const std::string& relativePath, const std::string& contents) const;
  void add(const std::string& relativePath, const std::vector<std::uint8_t>& contents) const;

 private:
  TempFolder folder_;
  ScopedEnvironmentVariable variable_;
};

}  // namespace testsupport
