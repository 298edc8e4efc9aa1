// Path and URL functions; they move onto platform/foundation.
#include "framework/core/Files.h"

std::string dataPath(const std::string& path, const std::string&) {
  if (!path.empty() && path[0] == '/') return path;
  return "data/" + path;
}

std::string docsPath(const std::string& name) { return "/tmp/" + name; }

void launchUrl(const std::string&) {}
