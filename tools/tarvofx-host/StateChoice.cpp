#include "tools/tarvofx-host/StateChoice.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "engine/TFXPreset.h"
#include "platform/audiounit/AudioUnitBase.h"
#include "platform/audiounit/StateArchive.h"
#include "platform/audiounit/UserPresetStore.h"
#include "tools/tarvofx-host/NumberText.h"
#include "tools/tarvofx-host/OwnDescriptor.h"
#include "tools/tarvofx-host/PluginLibrary.h"

namespace {

constexpr std::uint64_t kMaxStateBytes = 16 << 20;  // a saved state is a few kilobytes

std::vector<std::uint8_t> stateData(AudioUnitBase& unit) {
  const Dictionary state = unit.fullState();
  const auto data = state.find("data");
  return data == state.end() ? std::vector<std::uint8_t>{} : data->second;
}

// Whether `load` changed the unit's state: the unit says nothing when it
// refuses a preset document, so a marked state goes in first, and a load
// that leaves the mark in place was refused (the earlier state is then put
// back).
template <typename Load>
bool loads(AudioUnitBase& unit, Load load) {
  const Dictionary before = unit.fullState();
  TFXPreset mark("tarvofx-host: nothing loaded");
  mark.x = 0.123f;
  Dictionary marked = before;
  mark.serialize(marked["data"]);
  unit.setFullState(marked);
  const std::vector<std::uint8_t> markedData = stateData(unit);
  const auto beforeData = before.find("data");
  if (beforeData != before.end() && markedData == beforeData->second) {
    load();  // a unit that keeps no such document: nothing to compare
    return true;
  }
  load();
  if (stateData(unit) != markedData) return true;
  unit.setFullState(before);
  return false;
}

std::string presetList(const std::vector<AudioUnitPreset>& presets) {
  std::string text;
  for (const auto& p : presets) text += (text.empty() ? "" : ", ") + std::to_string(p.number) + " " + p.name;
  return text.empty() ? "none" : text;
}

// Whether the plug-in's factory preset folder holds presets (files named
// "*.tarvofxpreset", as the unit lists them), or cannot be listed now
// either for want of memory.
bool factoryPresetsThere(const std::string& dataFolder) {
  static constexpr std::string_view kExtension = ".tarvofxpreset";
  DIR* dir = ::opendir((dataFolder + "/factory-presets").c_str());
  if (dir == nullptr) return errno == ENOMEM;
  bool found = false;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.size() > kExtension.size() && name.ends_with(kExtension)) {
      found = true;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

std::string codeText(const std::vector<std::uint8_t>& code) { return {code.begin(), code.end()}; }

// The store lists the user presets it can read: it skips a file that is
// damaged, and every file when memory runs out as it lists or reads them.
// A file of that name that it skipped is read here again, with errors told
// (running out of memory here ends the program saying so), and judged as
// the store judges it: whole, it was memory that ran out.
std::optional<HostFailure> unlistedUserPreset(const UserPresetStore& userPresets, const std::string& name) {
  if (!UserPresetStore::isValidName(name)) return std::nullopt;
  const std::string file = userPresets.fileFor(name);
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  if (auto failure = StateChoice::readFile(file, bytes)) return failure;
  if (!UserPresetStore::parse(bytes)) return HostFailure::failed("user preset \"" + name + "\" cannot be read (damaged)");
  return HostFailure::failed("out of memory while listing the user presets");
}

// A saved state is the plug-in's own: the unit's codes (type, subtype,
// manufacturer) where the state names them.
std::optional<HostFailure> checkIdentity(const std::string& path, const Dictionary& state, AudioUnitBase& unit) {
  const Dictionary own = unit.fullState();
  for (const char* key : {"type", "subtype", "manufacturer"}) {
    const auto theirs = state.find(key), ours = own.find(key);
    if (theirs != state.end() && ours != own.end() && theirs->second != ours->second)
      return HostFailure::failed(path + " is the saved state of another plug-in (its " + key + " is \"" +
                    codeText(theirs->second) + "\", this plug-in's \"" + codeText(ours->second) + "\")");
  }
  return std::nullopt;
}

}  // namespace

// A unit that lists no factory presets where its data folder holds some
// could not list that folder when it was made, and says nothing of it.
// Descriptors were counted before the plug-in loaded (main): it was memory
// that ran out, not the installation that is damaged.
std::optional<HostFailure> StateChoice::checkFactoryPresets(AudioUnitBase& unit, const PluginLibrary& library) {
  if (!unit.factoryPresets().empty() || !factoryPresetsThere(library.dataFolder())) return std::nullopt;
  return HostFailure::failed("out of memory while loading the factory presets");
}

std::optional<HostFailure> StateChoice::readFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
  // A path naming one of the program's descriptors (/dev/stdout given
  // "1<>file") reads the file the program was given there.
  const int fd = OwnDescriptor::openForReading(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return HostFailure::failed("cannot open " + path + ": " + std::strerror(errno));
  struct stat st {};
  std::optional<HostFailure> failure;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    failure = HostFailure::failed(path + " is not a regular file");
  else if (static_cast<std::uint64_t>(st.st_size) > kMaxStateBytes)
    failure = HostFailure::failed(path + " is too large for a saved state");
  if (!failure) {
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    if (done != bytes.size()) failure = HostFailure::failed("cannot read " + path);
  }
  ::close(fd);
  return failure;
}

std::optional<HostFailure> StateChoice::load(const HostOptions& o, const std::vector<std::uint8_t>& stateBytes,
                                             const UserPresetStore& userPresets,
                                             const PluginLibrary& library, AudioUnitBase& unit) {
  if (!o.loadState.empty()) {
    const auto state = StateArchive::decode(stateBytes);
    if (!state) return HostFailure::failed(o.loadState + " is not a saved state of the plug-in");
    const auto data = state->find("data");
    if (data == state->end() || data->second.empty())
      return HostFailure::failed(o.loadState + " holds no plug-in data");
    if (auto failure = checkIdentity(o.loadState, *state, unit)) return failure;
    if (!loads(unit, [&] { unit.setFullState(*state); }))
      return HostFailure::failed(o.loadState + ": the plug-in refused the saved data (damaged)");
    return std::nullopt;
  }
  if (!o.userPreset.empty()) {
    const auto presets = userPresets.presets();
    for (const auto& p : presets)
      if (p.name == o.userPreset) {
        if (!loads(unit, [&] { unit.setCurrentPreset(p); }))
          return HostFailure::failed("user preset \"" + p.name + "\" cannot be read (damaged)");
        return std::nullopt;
      }
    if (auto failure = unlistedUserPreset(userPresets, o.userPreset)) return failure;
    return HostFailure::usage("no user preset named \"" + o.userPreset + "\" in " + userPresets.folder() +
                 " (there are: " + presetList(presets) + ")");
  }
  if (auto failure = checkFactoryPresets(unit, library)) return failure;
  const auto factory = unit.factoryPresets();
  std::optional<AudioUnitPreset> chosen;
  if (!o.preset.empty()) {
    // Every installation ships factory presets (Init among them).
    if (factory.empty())
      return HostFailure::failed("the plug-in has no factory presets: its data folder " + library.dataFolder() +
                    " holds none (a damaged installation)");
    std::int64_t n = 0;
    const bool isNumber = parseNumber(o.preset, n);
    for (const auto& p : factory)
      if (isNumber ? p.number == n : p.name == o.preset) chosen = p;
    if (!chosen)
      return HostFailure::usage("no factory preset " + (isNumber ? o.preset : "named \"" + o.preset + "\"") +
                   " (there are: " + presetList(factory) + ")");
  } else {
    // The preset the unit starts with must have loaded too.
    chosen = unit.currentPreset();
    if (chosen && chosen->number < 0) chosen.reset();
  }
  if (chosen && !loads(unit, [&] { unit.setCurrentPreset(*chosen); }))
    return HostFailure::failed("factory preset " + std::to_string(chosen->number) + " \"" + chosen->name +
                  "\" cannot be read (damaged)");
  return std::nullopt;
}

