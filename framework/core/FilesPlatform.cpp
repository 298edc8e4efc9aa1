// The path and URL functions of Files.h, over the platform's bundle,
// documents folder and URL launcher.
#include "framework/core/Files.h"
#include "framework/core/Log.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DocumentsFolder.h"
#include "platform/foundation/UrlLauncher.h"

std::string dataPath(const std::string& path, const std::string& bundleId) {
  // An absolute path (leading '/') comes back as given; an empty path falls through and becomes
  // the data folder followed by a lone "/".
  if (!path.empty() && path[0] == '/') return path;
  if (bundleId.empty()) return Bundle::mainBundle().dataFolder() + "/" + path;
  Log::e() << "Going for bundle" << bundleId;
  const auto bundle = Bundle::bundleWithIdentifier(bundleId);
  // No bundle under that identifier: the relative path is returned as it was given, not joined to
  // any folder.
  if (!bundle) return path;
  std::string result = bundle->dataFolder() + "/" + path;
  Log::e() << "final path: " << result;
  return result;
}

// An empty name gives the documents folder with a trailing "/".
std::string docsPath(const std::string& name) { return DocumentsFolder::path() + "/" + name; }

void launchUrl(const std::string& url) { UrlLauncher::open(url); }
