#include "framework/core/PresetManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "framework/core/Files.h"
#include "framework/core/Log.h"
#include "framework/core/Plugin.h"

namespace fs = std::filesystem;

namespace {

// Stems of the folder's entries whose extension is exactly `extension`,
// sorted in byte order. Errors end the walk and are returned in `ec`; the
// names found before remain.
std::vector<std::string> listPresets(const std::string& dir, const std::string& extension,
                                     std::error_code& ec) {
  std::vector<std::string> names;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& path = it->path();
    if (path.extension() == extension) names.push_back(path.stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Errors that say the disk took no more, as opposed to a folder that may not
// be written at all.
bool isSpaceError(int error) {
  return error == ENOSPC || error == EDQUOT || error == EFBIG || error == EIO;
}

// Writes `bytes` to a fresh temporary file beside `path` and renames it over
// `path`: readers see the old file or the new one, never a part, and a failed
// write leaves the old file as it was. The temporary name has no preset
// extension, so a listing never shows it. On failure `error` holds the errno
// and `inFolder` whether the folder itself refused (creating or renaming a
// file in it) rather than the write.
bool replaceFile(const std::string& path, const std::vector<std::uint8_t>& bytes, int& error,
                 bool& inFolder) {
  std::string temporary = fs::path(path).parent_path().string() + "/.saving-XXXXXX";
  inFolder = true;
  const int fd = mkstemp(temporary.data());
  if (fd < 0) {
    error = errno;
    return false;
  }
  inFolder = false;
  error = 0;
  bool ok = fchmod(fd, 0644) == 0;
  if (!ok) error = errno;
  const std::uint8_t* p = bytes.data();
  size_t left = bytes.size();
  while (ok && left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : ENOSPC;
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (fsync(fd) != 0 && ok) {
    error = errno;
    ok = false;
  }
  if (close(fd) != 0 && ok) {
    error = errno;
    ok = false;
  }
  std::error_code ec;
  if (ok) {
    fs::rename(temporary, path, ec);
    if (ec) {
      error = ec.value();
      inFolder = true;
    }
  }
  if (!ok || ec) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return false;
  }
  return true;
}

// Why the file cannot be read (an errno: a dangling link, a loop of links, a
// folder, no permission), or 0 when it opens as a file.
int readError(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat info {};
  int error = 0;
  if (fstat(fd, &info) != 0) {
    error = errno;
  } else if (S_ISDIR(info.st_mode)) {
    error = EISDIR;
  }
  ::close(fd);
  return error;
}

bool inRange(int index, const std::vector<std::string>& names) {
  return index >= 0 && static_cast<size_t>(index) < names.size();
}

}  // namespace

PresetManager::PresetManager(Plugin* plugin)
    : plugin(plugin), getUserPresetNamesCallback([] { return std::vector<std::string>(); }) {
  loadFactoryPresetNames();
}

bool PresetManager::isValidPresetName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '/' || c == '\\') return false;
  }
  return true;
}

std::string PresetManager::getPresetExtension() {
  std::string extension = ".";
  extension += plugin->getName();
  extension += "preset";
  return extension;
}

std::string PresetManager::getUserPresetDir() { return docsPath(plugin->getName() + "/presets"); }

bool PresetManager::ensureUserPresetDir() {
  const std::string dir = getUserPresetDir();
  std::error_code ec;
  const fs::file_status status = fs::status(dir, ec);
  if (status.type() == fs::file_type::none || status.type() == fs::file_type::not_found) {
    ec.clear();
    fs::create_directories(dir, ec);
    if (ec) {
      Log::e() << "Cannot create the user preset folder " << dir << ": " << ec.message();
      lastFailureDetail = ec.message();
      return false;
    }
    return true;
  }
  if (!fs::is_directory(status)) {
    lastFailureDetail = std::error_code(ENOTDIR, std::generic_category()).message();
    return false;
  }
  return true;
}

bool PresetManager::fail(Failure failure, const std::string& detail) {
  lastFailure = failure;
  lastFailureDetail = detail;
  return false;
}

bool PresetManager::loadFile(const std::string& path, const std::string& name) {
  // A file that cannot be read is told with the system's reason and never
  // reaches the plug-in, which would take it for a damaged document.
  int error = readError(path);
  if (error == 0 && plugin->loadFromFile(path)) {
    currentPresetName = name;
    return succeed();
  }
  lastFailurePath = path;
  // Gone or changed between the check and the read: still the system's reason.
  if (error == 0) error = readError(path);
  if (error != 0) {
    const std::string detail = std::error_code(error, std::generic_category()).message();
    Log::e() << "Preset " << name << " could not be read: " << detail << " (" << path << ")";
    return fail(Failure::unreadable, detail);
  }
  Log::e() << "Preset " << name << " could not be loaded: its document was refused (" << path << ")";
  return fail(Failure::refused);
}

bool PresetManager::succeed() {
  lastFailure = Failure::none;
  lastFailureDetail.clear();
  return true;
}

void PresetManager::loadFactoryPresetNames() {
  const std::string dir = dataPath("factory-presets", "");
  std::error_code ec;
  if (!fs::exists(dir, ec)) {
    Log::d() << "No factory presets to load";
    return;
  }
  factoryPresetNames = listPresets(dir, getPresetExtension(), ec);
  if (ec) Log::e() << "fs error loading factory presets " << ec.message();
}

std::vector<std::string> PresetManager::getFactoryPresetNames() { return factoryPresetNames; }

std::vector<std::string> PresetManager::getUserPresetNames() {
  if (!ensureUserPresetDir()) return {};
  std::error_code ec;
  std::vector<std::string> names = listPresets(getUserPresetDir(), getPresetExtension(), ec);
  if (ec) Log::e() << "fs error listing user presets " << ec.message();
  return names;
}

std::string PresetManager::getCurrentPresetName() { return currentPresetName; }

bool PresetManager::loadUserPreset(int index) {
  const std::vector<std::string> names = getUserPresetNames();
  if (!inRange(index, names)) {
    Log::e() << "No user preset number " << index;
    return fail(Failure::noSuchPreset);
  }
  return loadFile(getUserPresetDir() + "/" + names[index] + getPresetExtension(), names[index]);
}

bool PresetManager::loadFactoryPreset(int index) {
  if (!inRange(index, factoryPresetNames)) {
    Log::e() << "No factory preset number " << index;
    return fail(Failure::noSuchPreset);
  }
  const std::string name = factoryPresetNames[index];
  const std::string path = dataPath("factory-presets/" + name + getPresetExtension(), "");
  Log::d() << "preset path " << path;
  return loadFile(path, name);
}

bool PresetManager::savePreset(const std::string& name) {
  if (!isValidPresetName(name)) {
    Log::e() << "Refusing to save a preset under an invalid name";
    return fail(Failure::invalidName);
  }
  if (!ensureUserPresetDir()) return fail(Failure::folderNotWritable, lastFailureDetail);
  const std::string path = getUserPresetDir() + "/" + name + getPresetExtension();
  std::vector<std::uint8_t> bytes;
  plugin->serialize(bytes);
  Log::d() << "Writing preset to " << path;
  int error = 0;
  bool inFolder = false;
  if (!replaceFile(path, bytes, error, inFolder)) {
    const std::string detail = std::error_code(error, std::generic_category()).message();
    Log::e() << "Could not write preset " << path << ": " << detail;
    const bool folder = inFolder && !isSpaceError(error);
    return fail(folder ? Failure::folderNotWritable : Failure::writeFailed, detail);
  }
  return succeed();
}

bool PresetManager::deleteUserPreset(int index) {
  const std::vector<std::string> names = getUserPresetNames();
  if (!inRange(index, names)) {
    Log::e() << "No user preset number " << index;
    return fail(Failure::noSuchPreset);
  }
  return removeUserPreset(names[index]);
}

bool PresetManager::deleteUserPreset(int index, const std::string& expectedName) {
  const std::vector<std::string> names = getUserPresetNames();
  if (!inRange(index, names) || names[index] != expectedName) {
    Log::e() << "User preset number " << index << " is not " << expectedName;
    return fail(Failure::noSuchPreset);
  }
  return removeUserPreset(names[index]);
}

bool PresetManager::removeUserPreset(const std::string& name) {
  std::error_code ec;
  const bool removed = fs::remove(getUserPresetDir() + "/" + name + getPresetExtension(), ec);
  if (ec) {
    Log::e() << "Could not delete preset " << name << ": " << ec.message();
    const int error = ec.value();
    const bool folder = error == EACCES || error == EPERM || error == EROFS;
    return fail(folder ? Failure::folderNotWritable : Failure::removeFailed, ec.message());
  }
  if (!removed) return fail(Failure::noSuchPreset);
  return succeed();
}
