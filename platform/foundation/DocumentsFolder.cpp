#include "platform/foundation/DocumentsFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/SystemLog.h"

namespace fs = std::filesystem;

namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::string homeFolder() {
  std::string home = environment("HOME");
  if (!home.empty()) return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr)
    return found->pw_dir;
  return ".";
}

}  // namespace

std::string DocumentsFolder::deliverableName() {
  const Bundle main = Bundle::mainBundle();
  if (main.isExecutable()) return main.identifier();
  std::string folder = fs::path(main.resourcePath()).filename().string();
  // A plug-in bundle's folder carries the suffix hosts look for; the
  // deliverable's name is the folder's without it.
  const std::string suffix = ".lv2";
  if (folder.size() > suffix.size() && folder.ends_with(suffix)) folder.resize(folder.size() - suffix.size());
  return folder.empty() ? main.identifier() : folder;
}

std::string DocumentsFolder::path() {
  std::string folder = environment(overrideVariable);
  if (folder.empty()) {
    const std::string xdg = environment("XDG_DATA_HOME");
    // Relative values are invalid by the XDG rules and are ignored.
    const std::string base = !xdg.empty() && xdg[0] == '/' ? xdg : homeFolder() + "/.local/share";
    folder = base + "/" + deliverableName();
  }
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    fs::create_directories(folder, ec);
    if (ec) SystemLog::write("Cannot create the documents folder " + folder + ": " + ec.message());
  }
  return folder;
}
