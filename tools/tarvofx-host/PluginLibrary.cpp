#include "tools/tarvofx-host/PluginLibrary.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/audiounit/AudioUnitBase.h"
#include "platform/foundation/Bundle.h"

namespace fs = std::filesystem;

namespace {

// The library to load for a folder: its one ".so" file besides the editor's
// own library ("...-ui.so"), which renders nothing.
std::string libraryIn(const std::string& path, std::string& error) {
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    error = "no plug-in at " + path + " (no such file or folder)";
    return "";
  }
  if (!fs::is_directory(path, ec)) return path;
  std::vector<std::string> found;
  for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".so" && !it->path().stem().string().ends_with("-ui"))
      found.push_back(it->path().string());
  if (found.size() != 1) {
    error = "expected one shared library (.so) in " + path + ", found " +
            std::to_string(found.size());
    return "";
  }
  return found.front();
}

// The data folder the plug-in will read: its library's data/ folder, or the
// folder the environment names for it.
std::string dataFolderOf(const std::string& library) {
  const char* overridden = std::getenv(Bundle::dataFolderVariable);
  if (overridden != nullptr && *overridden != '\0') return overridden;
  return (fs::path(library).parent_path() / "data").string();
}

}  // namespace

PluginLibrary::PluginLibrary(void* handle, std::string path, AudioUnitFactoryFunction factory)
    : handle_(handle), path_(std::move(path)), factory_(factory) {}

PluginLibrary::~PluginLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

std::shared_ptr<PluginLibrary> PluginLibrary::open(const std::string& path, std::string& error) {
  const std::string file = libraryIn(path, error);
  if (file.empty()) return nullptr;
  // A path with a slash, so dlopen never searches the library path for it.
  const std::string absolute = fs::absolute(file).string();
  // Without its data folder the plug-in would run with no presets and no
  // artwork, and say nothing.
  const std::string data = dataFolderOf(absolute);
  std::error_code ec;
  if (!fs::is_directory(data, ec)) {
    error = "the plug-in's data folder is missing: " + data;
    return nullptr;
  }
  void* handle = dlopen(absolute.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    error = reason ? reason : "cannot load " + absolute;
    return nullptr;
  }
  void* symbol = dlsym(handle, kAudioUnitFactorySymbol);
  if (symbol == nullptr) {
    dlclose(handle);
    error = std::string("no ") + kAudioUnitFactorySymbol + " in " + absolute;
    return nullptr;
  }
  return std::shared_ptr<PluginLibrary>(
      new PluginLibrary(handle, absolute, reinterpret_cast<AudioUnitFactoryFunction>(symbol)));
}

std::shared_ptr<AudioUnitBase> PluginLibrary::createAudioUnit(
    const AudioComponentDescription* description, std::string& error) {
  AudioUnitError failure;
  AudioUnitBase* unit = factory_(description, 0, &failure);
  if (unit == nullptr) {
    error = "the plug-in made no audio unit (" + std::to_string(failure.code) + "): " +
            failure.message;
    return nullptr;
  }
  // The deleter runs the unit's destructor, code of the library, before the
  // library can be closed.
  std::shared_ptr<PluginLibrary> library = shared_from_this();
  return std::shared_ptr<AudioUnitBase>(unit, [library](AudioUnitBase* u) { delete u; });
}
