#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/panels/Modal.h"
#include "framework/graphics/Rectf.h"

class PresetManager;
class ScrollingList;
struct ScrollingListItem;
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
// again. A load, save or delete that fails is told in a message, and the
// browser stays open; a refused load leaves the preset name as it was. The
// message covers none of the browser: it stands beside it where the window
// leaves room, else in a band of its own between the list and the buttons
// (the list gives up that height and scrolls); when it appears, the
// selected row it is about comes into view. Its lines are the text
// font's full size; a word wider than a line (a file's path) breaks after a
// "/" or, failing that, between characters. A new layout (the window
// resized) changes where things are, not what the user chose or was told:
// the selected preset, the rows scrolled past and the message stay. Dialog
// answers that arrive after the browser is gone do nothing. Main thread
// only.
class PresetModal : public Modal {
 public:
  PresetModal(Global& global, Graphics& g, std::shared_ptr<PresetManager> presetManager);
  ~PresetModal() override;

  // Places the children for the root's shape and reads the current list
  // again, keeping the selection (by name), the scroll position (in rows)
  // and the message.
  void doLayout() override;
  // Opens afresh: no selection and no message, laid out, then shown.
  void show() override;
  // The layer tree's drawing, then the message over it.
  void _draw() override;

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
  // Names the plug-in's state before it is saved under a name, returning
  // the name it had; the editor binds it so a preset file holds a document
  // named as the file. Empty: the state is saved as it is.
  std::function<std::string(const std::string& name)> nameState;
  // What went wrong last, shown until the next action; empty for nothing.
  std::string message;
  // Where the message is drawn (the parent's space, as the browser's own
  // rectangle) and its lines; empty while there is no message.
  const Rectf& messageRect() const { return messageRect_; }
  const std::vector<std::string>& messageLines() const { return messageLines_; }

  static constexpr const char* kDialogTitle = "TarvoFX";
  static constexpr const char* kNamePrompt = "Give your preset a name";
  static constexpr const char* kNameRefused =
      "The preset could not be saved under that name. Give your preset another name";
  static constexpr const char* kDeleteQuestion = "Are you sure you want to delete this preset?";
  static constexpr const char* kFolderNotWritable = "The presets folder cannot be written";

 private:
  int mode() const;
  void selectionChanged(int index);
  // LOAD, SAVE and DELETE as the selected row `index` allows; NEW always.
  void enableButtons(int index);
  void markButtonsDirty();
  // The mode's presets as list entries, in the store's order.
  std::vector<std::shared_ptr<ScrollingListItem>> entries(int mode) const;
  // Reads the current mode's list again; the preset that was selected stays
  // selected when it is still there. Nothing is reported, so the message
  // stays.
  void relist();
  // Scrolls so that the row `rowsAbove` rows down is at the top, the
  // selected row in view and the content within its ends.
  void scrollToRow(float rowsAbove);
  // Scrolls to `offset` (the content's y), moved as little as keeps the
  // selected row in view and the content within its ends.
  void scrollTo(float offset);
  void load();
  void save();
  void remove();
  // The text box, with `message` and `defaultText`; the answer saves.
  void askForName(const std::string& message, const std::string& defaultText);
  // Saves under a new name and closes; a refused name asks again.
  void saveAs(const std::string& name);
  void reportName(const std::string& name);
  // Saves the state under `name`, the document named so when nameState is
  // set; the state's own name is restored afterwards when `keepName` is set
  // or the save failed.
  bool saveNamed(const std::string& name, bool keepName);
  // Shows the store's last failure; `name` is the preset it concerned and
  // `action` what was tried ("loaded", "saved", "deleted").
  void tellFailure(const std::string& action, const std::string& name);
  void say(const std::string& text);
  // Wraps the message and finds its place; the list gives up the band's
  // height when it goes between the list and the buttons.
  void placeMessage();
  void drawMessage();
  std::shared_ptr<Vbo> messageBox_;
  std::vector<std::string> messageLines_;
  Rectf messageRect_;
  // The list's height as the layout made it, without a message band;
  // negative before the first layout.
  float listHeight_ = -1;

  // Expires with the browser, so late dialog answers can tell.
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};
