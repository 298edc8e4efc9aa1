/*
 * Works out and prepares the per-deliverable folder for user files, and brings files into it
 * without replacing any. pathFor picks the location from the environment and deliverableName comes
 * from the main Bundle. isUsable, freePath, copyIn and moveIn all go through path, so each call
 * re-reads the environment and recreates the folder if it has gone. copyIn and moveIn retry with
 * the next free name when another file takes the chosen one first.
 */
#include "platform/foundation/DocumentsFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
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

// HOME wins when set and not empty; else the password entry of the real user, read into a 16 KiB
// buffer; else ".".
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
  // The size test keeps the name nonempty: "Pitch.lv2" becomes "Pitch", while a folder named just
  // ".lv2" stays as it is.
  if (folder.size() > suffix.size() && folder.ends_with(suffix)) folder.resize(folder.size() - suffix.size());
  return folder.empty() ? main.identifier() : folder;
}

std::string DocumentsFolder::pathFor(const std::string& deliverable) {
  const std::string folder = environment(overrideVariable);
  if (!folder.empty()) return folder;
  const std::string xdg = environment("XDG_DATA_HOME");
  // Relative values are invalid by the XDG rules and are ignored.
  const std::string base = !xdg.empty() && xdg[0] == '/' ? xdg : homeFolder() + "/.local/share";
  return base + "/" + deliverable;
}

std::string DocumentsFolder::path() {
  const std::string folder = pathFor(deliverableName());
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    fs::create_directories(folder, ec);
    if (ec) SystemLog::write("Cannot create the documents folder " + folder + ": " + ec.message());
  }
  return folder;
}

bool DocumentsFolder::isUsable(std::string* why) {
  const std::string folder = path();
  std::error_code ec;
  std::string reason;
  if (!fs::exists(folder, ec)) {
    reason = "cannot be created";
  } else if (!fs::is_directory(folder, ec)) {
    reason = "is not a folder";
  } else if (access(folder.c_str(), W_OK | X_OK) != 0) {
    reason = "is not writable";
  }
  if (reason.empty()) return true;
  if (why != nullptr) *why = reason;
  return false;
}

std::string DocumentsFolder::freePath(const std::string& fileName) {
  const fs::path folder = path();
  // Only the file name part of fileName is used, so directories in it are dropped.
  const fs::path name = fs::path(fileName).filename();
  std::error_code ec;
  fs::path candidate = folder / name;
  const std::string stem = name.stem().string();
  const std::string extension = name.extension().string();
  // symlink_status makes a dangling symbolic link count as taken. Example: with "take.wav" and
  // "take 2.wav" present, "take 3.wav" is answered.
  for (int n = 2; fs::exists(fs::symlink_status(candidate, ec)); ++n)
    candidate = folder / (stem + " " + std::to_string(n) + extension);
  return candidate.string();
}

std::string DocumentsFolder::copyIn(const std::string& source, std::error_code& ec) {
  ec.clear();
  if (!fs::is_regular_file(source, ec)) {
    if (!ec) ec = std::make_error_code(std::errc::no_such_file_or_directory);
    return {};
  }
  // copy_file without overwrite refuses an existing target, so a file that
  // appeared meanwhile is never replaced: the next free name is tried.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string destination = freePath(fs::path(source).filename().string());
    fs::copy_file(source, destination, fs::copy_options::none, ec);
    if (!ec) return destination;
    // After 100 clashes the loop ends with ec still file_exists and an empty answer.
    if (ec == std::errc::file_exists) continue;
    std::error_code ignored;
    // The name was free before the copy: what is there now is the broken copy.
    fs::remove(destination, ignored);
    return {};
  }
  return {};
}

std::string DocumentsFolder::moveIn(const std::string& source, std::error_code& ec) {
  ec.clear();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string destination = freePath(fs::path(source).filename().string());
    // A new link never replaces an existing name (rename would).
    if (link(source.c_str(), destination.c_str()) == 0) {
      if (unlink(source.c_str()) != 0) SystemLog::write("Cannot remove the moved file " + source);
      return destination;
    }
    // Another file took the name between freePath and link: the next free name is tried.
    if (errno == EEXIST) continue;
    // These errors mean no hard link can be made here (another file system, or one without links),
    // so the copy route is taken; any other error is answered in ec.
    if (errno != EXDEV && errno != EPERM && errno != EMLINK && errno != ENOTSUP) {
      ec = std::error_code(errno, std::generic_category());
      return {};
    }
    break;
  }
  // Also reached after 100 name clashes. A source that cannot be removed after the copy leaves
  // both files, and the copy's path is still answered.
  std::string destination = copyIn(source, ec);
  if (destination.empty()) return {};
  std::error_code removeError;
  fs::remove(source, removeError);
  return destination;
}
