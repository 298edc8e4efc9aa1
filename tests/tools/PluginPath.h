#pragma once

#include <filesystem>
#include <string>

// The built plug-in the tools' tests load: its LV2 bundle, holding its shared
// libraries, descriptions and data/ folder; in the build's lv2/ folder or the
// build folder itself.
inline const std::string kPluginPath = [] {
  namespace fs = std::filesystem;
  const fs::path build = TARVO_BINARY_DIR;
  std::error_code ec;
  for (const fs::path& folder : {build / "lv2", build})
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
      if (it->path().extension() == ".lv2" && it->is_directory(ec)) return it->path().string();
  return (build / "Tarvo FX AUv3.lv2").string();
}();
