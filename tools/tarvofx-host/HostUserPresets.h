#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/audiounit/UserPresetStore.h"
#include "platform/foundation/Dictionary.h"
#include "tools/tarvofx-host/HostFailure.h"
#include "tools/tarvofx-host/ReplacementFile.h"

// The user presets --list-presets, --user-preset and --save-user-preset
// name: the plug-in unit's own, "User Presets/<name>.aupreset" in the
// documents folder of its bundle (the unit's UserPresetStore), which every
// host that saves presets through the unit shares. (The editor's preset
// browser keeps its presets elsewhere; see the README.)
//
// A save is checked before anything is written (checkSave), written beside
// its place once the render is done (prepareSave) and replaces an earlier
// preset of that name with the other files of the command (commitSave).
class HostUserPresets {
 public:
  // For the plug-in whose library is `library`.
  explicit HostUserPresets(const std::string& library);
  // A save not committed leaves nothing: its file, and the folders it made
  // (the documents folder among them) when they are empty; so does one a
  // signal ends (SignalCleanup).
  ~HostUserPresets();
  HostUserPresets(const HostUserPresets&) = delete;
  HostUserPresets& operator=(const HostUserPresets&) = delete;

  const UserPresetStore& store() const { return store_; }
  const std::string& folder() const { return store_.folder(); }
  std::string fileFor(const std::string& name) const;

  // The folder (or the nearest one there is, where it would be made) takes
  // a new file, and an earlier preset of that name may be replaced.
  std::optional<HostFailure> checkSave(const std::string& name) const;
  // Makes the folder when missing and puts the preset on disk beside its
  // place, numbered as the earlier preset of that name, else below the others.
  std::optional<HostFailure> prepareSave(const std::string& name, const Dictionary& state);
  bool isPrepared() const { return file_.isOpen(); }
  std::optional<HostFailure> commitSave();

 private:
  UserPresetStore store_;
  std::string path_;  // the preset being saved
  ReplacementFile file_;
  std::vector<std::string> made_;  // folders the save made, innermost first
  int madeSlot_ = -1;              // the same in SignalCleanup's registry

  void forgetMade();
};
