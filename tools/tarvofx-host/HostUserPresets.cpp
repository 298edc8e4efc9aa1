#include "tools/tarvofx-host/HostUserPresets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/audiounit/StateArchive.h"
#include "platform/foundation/DocumentsFolder.h"
#include "tools/tarvofx-host/SignalCleanup.h"

namespace fs = std::filesystem;

namespace {

// The folder the plug-in keeps its user presets in, wherever a host loads
// it: "User Presets" in its documents folder, which is named after its
// bundle (DocumentsFolder).
std::string folderFor(const std::string& library) {
  std::error_code ec;
  fs::path bundle = fs::weakly_canonical(fs::path(library), ec).parent_path();
  if (ec) bundle = fs::path(library).parent_path();
  std::string name = bundle.filename().string();
  if (name.size() > 4 && name.ends_with(".lv2")) name.resize(name.size() - 4);
  return DocumentsFolder::pathFor(name) + "/User Presets";
}

// The reason at the end of a ReplacementFile's message ("...: Reason").
std::string reasonIn(const std::string& error) {
  const size_t colon = error.rfind(": ");
  return colon == std::string::npos ? error : error.substr(colon + 2);
}

// A user preset's file as the plug-in's store keeps it: its number and the
// unit's state.
std::vector<std::uint8_t> userPresetBytes(const AudioUnitPreset& preset, const Dictionary& state) {
  const std::string number = std::to_string(preset.number);
  return StateArchive::encode(
      {{"number", {number.begin(), number.end()}}, {"state", StateArchive::encode(state)}});
}

// The user preset of that name, else a new one numbered below the others.
AudioUnitPreset userPresetNamed(const UserPresetStore& userPresets, const std::string& name) {
  std::int64_t lowest = 0;
  for (const auto& p : userPresets.presets()) {
    if (p.name == name) return p;
    lowest = std::min(lowest, p.number);
  }
  return {lowest - 1, name};
}

}  // namespace

HostUserPresets::HostUserPresets(const std::string& library) : store_(folderFor(library)) {}

std::string HostUserPresets::fileFor(const std::string& name) const {
  return store_.folder() + "/" + name + ".aupreset";
}

std::optional<HostFailure> HostUserPresets::checkSave(const std::string& name) const {
  const std::string& folder = store_.folder();
  const std::string file = fileFor(name);
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode))
      return HostFailure::failed("cannot save the user preset " + file + ": not a regular file");
    if (::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0)
      return HostFailure::failed("cannot save the user preset " + file + ": " + std::strerror(errno));
  } else if (errno == ENAMETOOLONG) {
    return HostFailure::failed("cannot save the user preset " + file + ": " + std::strerror(errno));
  }
  fs::path at = folder;
  while (::stat(at.c_str(), &st) != 0 && errno == ENOENT && at.has_relative_path() && at != at.parent_path())
    at = at.parent_path();
  int reason = 0;
  if (::stat(at.c_str(), &st) != 0) reason = errno;
  else if (!S_ISDIR(st.st_mode)) reason = ENOTDIR;
  else if (::faccessat(AT_FDCWD, at.c_str(), W_OK | X_OK, AT_EACCESS) != 0) reason = errno;
  if (reason != 0)
    return HostFailure::failed("cannot save the user preset in " + folder + ": " +
                               (at.string() == folder ? "" : at.string() + ": ") + std::strerror(reason));
  // The folder may not be there yet: the nearest one that is says how long
  // a name may be.
  const long longest = ::pathconf(at.c_str(), _PC_NAME_MAX);
  if (file.size() >= PATH_MAX ||
      fs::path(file).filename().string().size() > static_cast<std::size_t>(longest > 0 ? longest : NAME_MAX))
    return HostFailure::failed("cannot save the user preset " + file + ": " + std::strerror(ENAMETOOLONG));
  return std::nullopt;
}

std::optional<HostFailure> HostUserPresets::prepareSave(const std::string& name, const Dictionary& state) {
  path_ = fileFor(name);
  // The folder is made only now, when the command writes; the folders made
  // are remembered, so a save that fails leaves none of them behind. A
  // signal that ends the program meanwhile removes them too: they are
  // registered for it, however deep, as they are made (the innermost, and
  // where the path of the folder that was there ends).
  const std::string& folder = store_.folder();
  std::error_code ec;
  {
    SignalCleanup::Hold hold;
    std::size_t kept = folder.size();
    while (kept > 0 && !fs::exists(folder.substr(0, kept), ec)) {
      made_.push_back(folder.substr(0, kept));
      const std::size_t up = SignalCleanup::parentLength(folder.c_str(), kept);
      if (up >= kept) break;
      kept = up;
    }
    if (!made_.empty()) {
      madeSlot_ = SignalCleanup::addFolders(folder.c_str(), kept);
      if (madeSlot_ < 0) {
        made_.clear();
        return HostFailure::failed("cannot save the user preset " + path_ + ": " + std::strerror(ENAMETOOLONG));
      }
    }
    fs::create_directories(folder, ec);
  }
  const std::vector<std::uint8_t> bytes = userPresetBytes(userPresetNamed(store_, name), state);
  std::string error;
  if (ec || !file_.open(path_, error) || !file_.write(bytes.data(), bytes.size(), error) ||
      !file_.finish(error))
    return HostFailure::failed("cannot save the user preset " + path_ + ": " +
                               (ec ? ec.message() : reasonIn(error)));
  return std::nullopt;
}

std::optional<HostFailure> HostUserPresets::commitSave() {
  std::string error;
  if (!file_.commit(error))
    return HostFailure::failed("cannot save the user preset " + path_ + ": " + reasonIn(error));
  made_.clear();
  forgetMade();
  return std::nullopt;
}

HostUserPresets::~HostUserPresets() {
  file_.discard();
  // Innermost first; a folder that holds anything (another program's file)
  // stays.
  for (const std::string& folder : made_) ::rmdir(folder.c_str());
  forgetMade();
}

void HostUserPresets::forgetMade() {
  SignalCleanup::removeFolders(madeSlot_);
  madeSlot_ = -1;
}
