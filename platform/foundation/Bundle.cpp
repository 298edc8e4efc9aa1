/*
 * Describes the loaded module (the program or a shared library) that holds an address or has a
 * given file name as a Bundle of file name, absolute path and folder. The dynamic loader supplies
 * the module's file, with /proc/self/exe standing in for the program's own empty-named entry, and
 * fromModuleFile turns that file into a Bundle. mainBundle is the module holding anchor, found
 * once; isMain and dataFolder compare against it.
 */
#include "platform/foundation/Bundle.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Its address lies in whichever module this code was linked into; internal
// linkage keeps it from being interposed by another module's copy.
void anchor() {}

// Empty when the link cannot be read; callers treat an empty answer as not found.
std::string executableFile() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.string();
}

struct ModuleSearch {
  std::string identifier;
  std::optional<std::string> file;
  bool executable = false;
};

// Callback for dl_iterate_phdr: returning 1 stops the walk at the first module whose file name
// equals the identifier, and 0 moves on.
int visitModule(dl_phdr_info* info, size_t, void* data) {
  auto* search = static_cast<ModuleSearch*>(data);
  const bool executable = info->dlpi_name == nullptr || info->dlpi_name[0] == '\0';
  const std::string file = executable ? executableFile() : std::string(info->dlpi_name);
  if (file.empty()) return 0;
  if (fs::path(file).filename() != search->identifier) return 0;
  search->file = file;
  search->executable = executable;
  return 1;
}

}  // namespace

Bundle Bundle::fromModuleFile(const std::string& file, bool executable) {
  std::error_code ec;
  fs::path path = fs::weakly_canonical(fs::absolute(file, ec), ec);
  // On a failure the file is kept as given, so a Bundle is still made, possibly with a relative
  // path.
  if (ec) path = file;
  Bundle bundle;
  bundle.identifier_ = path.filename().string();
  bundle.modulePath_ = path.string();
  bundle.resourcePath_ = path.parent_path().string();
  bundle.executable_ = executable;
  return bundle;
}

std::optional<Bundle> Bundle::bundleForAddress(const void* address) {
  Dl_info info{};
  link_map* map = nullptr;
  // RTLD_DL_LINKMAP makes dladdr1 also return the module's link_map entry, whose l_name is the
  // path the module was loaded from.
  if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 ||
      map == nullptr)
    return std::nullopt;
  // The program's own entry has an empty name (dladdr would report argv[0]).
  if (map->l_name == nullptr || map->l_name[0] == '\0') {
    const std::string exe = executableFile();
    if (exe.empty()) return std::nullopt;
    return fromModuleFile(exe, true);
  }
  return fromModuleFile(map->l_name, false);
}

Bundle Bundle::mainBundle() {
  // The module never moves while loaded: find it once.
  static const Bundle main = [] {
    auto found = bundleForAddress(reinterpret_cast<const void*>(&anchor));
    return found ? *found : fromModuleFile(executableFile(), true);
  }();
  return main;
}

std::optional<Bundle> Bundle::bundleWithIdentifier(const std::string& identifier) {
  if (identifier.empty()) return std::nullopt;
  ModuleSearch search{identifier, std::nullopt, false};
  dl_iterate_phdr(visitModule, &search);
  if (!search.file) return std::nullopt;
  return fromModuleFile(*search.file, search.executable);
}

// Full paths are compared, so a library named like the program in another folder is not main.
bool Bundle::isMain() const { return modulePath_ == mainBundle().modulePath_; }

std::string Bundle::dataFolder() const {
  if (isMain()) {
    const char* overridden = std::getenv(dataFolderVariable);
    if (overridden != nullptr && overridden[0] != '\0') return overridden;
  }
  return resourcePath_ + "/data";
}
