#pragma once

#include <memory>
#include <string>

#include "editor/panels/Modal.h"

class PresetManager;
class ScrollingList;
class Segmented;
class TFXButton;
class TFXLabel;

// The preset browser: the title "PRESETS", a selector between the factory
// presets ("FACTORY", mode 0) and the user's own ("USER", mode 1), a list of
// their names and the buttons "LOAD", "SAVE", "NEW" and "DELETE". It reads
// and writes presets only through the plug-in's PresetManager, asks for
// names and confirms deletions with the app's dialogs, and reports a loaded
// or newly saved preset through Global::presetNameChanged.
//
// Load and delete act on the preset whose name the user selected, found
// afresh in the store; a name the store refuses is reported and asked for
// again. Dialog answers that arrive after the browser is gone do nothing.
// Main thread only.
class PresetModal : public Modal {
 public:
  PresetModal(Global& global, Graphics& g, std::shared_ptr<PresetManager> presetManager);
  ~PresetModal() override;

  void doLayout() override;
  // Lays out (re-reading the current list), then shows.
  void show() override;

  // Selects the mode without the selector's callback and lists its presets
  // in the store's order; nothing is selected afterwards, so only NEW is
  // enabled.
  void showList(int mode);
  // Asks for a name and saves the current state under it.
  void newPreset();

  ScrollingList* list;
  TFXLabel* titleLabel;
  Segmented* selector;
  TFXButton* loadButton;
  TFXButton* saveButton;
  TFXButton* newButton;
  TFXButton* deleteButton;
  std::shared_ptr<PresetManager> presetManager;

  static constexpr const char* kDialogTitle = "TarvoFX";
  static constexpr const char* kNamePrompt = "Give your preset a name";
  static constexpr const char* kNameRefused =
      "The preset could not be saved under that name. Give your preset another name";
  static constexpr const char* kDeleteQuestion = "Are you sure you want to delete this preset?";

 private:
  int mode() const;
  void selectionChanged(int index);
  void markButtonsDirty();
  void load();
  void save();
  void remove();
  // The text box, with `message` and `defaultText`; the answer saves.
  void askForName(const std::string& message, const std::string& defaultText);
  // Saves under a new name and closes; a refused name asks again.
  void saveAs(const std::string& name);
  void reportName(const std::string& name);

  // Expires with the browser, so late dialog answers can tell.
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};
