#pragma once

#include <functional>
#include <string>
#include <vector>

class Plugin;

// The plug-in's store of named presets: read-only factory presets in the
// bundle's data folder ("factory-presets") and user presets in the documents
// folder (<plug-in name>/presets). A preset file is the plug-in's serialised
// state, named <preset name>.<plug-in name>preset. Main thread only.
//
// Preset names come from the user: a name that could leave the presets folder
// (empty, ".", "..", a path separator, NUL or another control character) is
// refused. Indices outside the lists are refused too. Nothing here throws.
class PresetManager {
 public:
  // Why the last load, save or delete failed, for the user to be told.
  enum class Failure {
    none,
    noSuchPreset,       // the index or name is not (or no longer) in the list
    unreadable,         // the file cannot be opened or read (lastFailureDetail says why)
    refused,            // the file was read and the plug-in refused its document
    invalidName,        // the name could leave the presets folder
    folderNotWritable,  // the presets folder cannot be made, or files in it made or removed
    writeFailed,        // the file could not be written whole (a full disk, a size limit)
    removeFailed,       // the file could not be removed for another reason
  };

  explicit PresetManager(Plugin* plugin);
  virtual ~PresetManager() = default;

  Plugin* plugin = nullptr;
  // Read once at construction, sorted in byte order.
  std::vector<std::string> factoryPresetNames;
  // Name of the last preset loaded through the store; empty at start.
  std::string currentPresetName;
  // User preset names a host may supply; the default gives none. The store
  // itself never calls it.
  std::function<std::vector<std::string>()> getUserPresetNamesCallback;

  virtual std::vector<std::string> getFactoryPresetNames();
  // Loads user preset `index` of a fresh getUserPresetNames list. False when
  // the index is outside the list, or when the file cannot be read or the
  // plug-in refuses its document; then the plug-in keeps its state and
  // currentPresetName stays as it was.
  virtual bool loadUserPreset(int index);
  virtual bool loadFactoryPreset(int index);
  // The user folder listed afresh, sorted in byte order; the folder is
  // created when missing.
  virtual std::vector<std::string> getUserPresetNames();
  virtual std::string getCurrentPresetName();

  // Saves the plug-in's state under `name`, replacing a preset of that name.
  // The state goes to a temporary file that then replaces the preset, so a
  // failed save leaves the earlier file whole. False (and logged) when the
  // name is refused or the file cannot be written.
  bool savePreset(const std::string& name);
  // Deletes user preset `index` of a fresh list; true when a file was removed.
  bool deleteUserPreset(int index);
  // The same, only when that entry is still `expectedName` (the preset the
  // user chose), so a list changed meanwhile never costs another preset.
  bool deleteUserPreset(int index, const std::string& expectedName);

  // "." + plug-in name + "preset".
  std::string getPresetExtension();
  std::string getUserPresetDir();
  // Creates the user folder with its parents when missing; false when it
  // cannot be made.
  bool ensureUserPresetDir();
  void loadFactoryPresetNames();

  // True for a name that stays one file inside the presets folder.
  static bool isValidPresetName(const std::string& name);

  // Set by every load, save and delete: none after a success.
  Failure lastFailure = Failure::none;
  // The system's words for the last failure ("Permission denied"), when any.
  std::string lastFailureDetail;
  // The file a failed load concerned.
  std::string lastFailurePath;

 private:
  bool removeUserPreset(const std::string& name);
  bool loadFile(const std::string& path, const std::string& name);
  bool fail(Failure failure, const std::string& detail = "");
  bool succeed();
};
