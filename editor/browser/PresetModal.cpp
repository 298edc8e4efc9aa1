#include "editor/browser/PresetModal.h"

#include <algorithm>
#include <vector>

#include "editor/Global.h"
#include "editor/browser/PresetListItemView.h"
#include "editor/widgets/Segmented.h"
#include "editor/widgets/TFXButton.h"
#include "editor/widgets/TFXLabel.h"
#include "framework/core/Helpers.h"
#include "framework/core/Log.h"
#include "framework/core/PresetManager.h"
#include "framework/graphics/Graphics.h"
#include "framework/ui/App.h"
#include "framework/ui/Flexbox.h"
#include "framework/ui/ScrollingList.h"

namespace {

// Position of `name` in `names`, or -1.
int indexOf(const std::vector<std::string>& names, const std::string& name) {
  auto at = std::find(names.begin(), names.end(), name);
  return at == names.end() ? -1 : static_cast<int>(at - names.begin());
}

}  // namespace

PresetModal::PresetModal(Global& look, Graphics& graphics, std::shared_ptr<PresetManager> store)
    : Modal(look, graphics),
      list(new ScrollingList(graphics, 30)),
      titleLabel(new TFXLabel(look, graphics, "PRESETS")),
      selector(new Segmented(look, graphics, {"FACTORY", "USER"})),
      loadButton(new TFXButton(look, graphics, "LOAD")),
      saveButton(new TFXButton(look, graphics, "SAVE")),
      newButton(new TFXButton(look, graphics, "NEW")),
      deleteButton(new TFXButton(look, graphics, "DELETE")),
      presetManager(std::move(store)) {
  deleteButton->textColor = hexColor(0xff0000, 1);

  selector->onChange = [this](int index) { showList(index != 0 ? 1 : 0); };
  list->getNewListItem = [this](std::shared_ptr<ScrollingListItem> entry) -> ScrollingListItemView* {
    return new PresetListItemView(g, std::move(entry), global);
  };
  list->onSelect = [this](int index) { selectionChanged(index); };
  loadButton->onRelease = [this] { load(); };
  saveButton->onRelease = [this] { save(); };
  newButton->onRelease = [this] { newPreset(); };
  deleteButton->onRelease = [this] { remove(); };

  addChild(titleLabel);
  addChild(selector);
  addChild(list);
  addChild(loadButton);
  addChild(saveButton);
  addChild(newButton);
  addChild(deleteButton);
  showList(0);
}

PresetModal::~PresetModal() = default;

int PresetModal::mode() const { return selector->selected != 0 ? 1 : 0; }

void PresetModal::markButtonsDirty() {
  for (TFXButton* button : {loadButton, saveButton, newButton, deleteButton}) button->dirty = true;
}

void PresetModal::showList(int newMode) {
  selector->selected = newMode;
  std::vector<std::string> names;
  if (presetManager) {
    names = newMode == 1 ? presetManager->getUserPresetNames() : presetManager->getFactoryPresetNames();
  }
  std::vector<std::shared_ptr<ScrollingListItem>> items;
  items.reserve(names.size());
  for (const std::string& name : names) items.push_back(std::make_shared<ScrollingListItem>(name));
  list->setItems(items);
  loadButton->enabled = false;
  saveButton->enabled = false;
  deleteButton->enabled = false;
  newButton->enabled = true;
  markButtonsDirty();
}

void PresetModal::selectionChanged(int index) {
  const bool selected = index != -1;
  loadButton->enabled = selected;
  saveButton->enabled = selected && mode() == 1;
  deleteButton->enabled = selected && mode() == 1;
  newButton->enabled = true;
  markButtonsDirty();
}

void PresetModal::reportName(const std::string& name) {
  if (global.presetNameChanged) global.presetNameChanged(name);
}

void PresetModal::load() {
  auto entry = list->getSelectedItem();
  if (list->selectedIndex == -1 || !entry || !presetManager) return;
  if (mode() == 1) {
    // The user folder may have changed since the list was read: load the
    // preset of the selected name, wherever it now lies.
    const int index = indexOf(presetManager->getUserPresetNames(), entry->text);
    if (index < 0 || !presetManager->loadUserPreset(index)) {
      Log::e() << "Preset " << entry->text << " is no longer there";
      showList(1);
      return;
    }
    reportName(entry->text);
  } else {
    const int index = list->selectedIndex;
    const std::vector<std::string> names = presetManager->getFactoryPresetNames();
    if (index >= static_cast<int>(names.size()) || !presetManager->loadFactoryPreset(index)) return;
    reportName(names[static_cast<size_t>(index)]);
  }
  close();
}

void PresetModal::save() {
  auto entry = list->getSelectedItem();
  if (mode() == 1 && list->selectedIndex != -1 && entry && presetManager) {
    if (presetManager->savePreset(entry->text)) {
      close();
    } else {
      askForName(kNameRefused, entry->text);
    }
    return;
  }
  showList(1);
  newPreset();
}

void PresetModal::newPreset() { askForName(kNamePrompt, ""); }

void PresetModal::askForName(const std::string& message, const std::string& defaultText) {
  if (global.app == nullptr) return;
  std::weak_ptr<char> alive = alive_;
  global.app->dialogs.textbox(kDialogTitle, message, defaultText, [this, alive](std::string text, bool ok) {
    if (alive.expired() || !ok || text.empty()) return;
    saveAs(text);
  });
}

void PresetModal::saveAs(const std::string& name) {
  if (!presetManager || !presetManager->savePreset(name)) {
    // Nothing was written: ask again, keeping what the user typed.
    askForName(kNameRefused, name);
    return;
  }
  reportName(name);
  showList(1);
  close();
}

void PresetModal::remove() {
  auto entry = list->getSelectedItem();
  if (list->selectedIndex == -1 || !entry || mode() != 1 || global.app == nullptr) return;
  const std::string name = entry->text;
  std::weak_ptr<char> alive = alive_;
  global.app->dialogs.confirm(
      kDialogTitle, kDeleteQuestion,
      [this, alive, name] {
        if (alive.expired()) return;
        if (presetManager) {
          // Deletes the preset the user saw, wherever it now lies in the
          // folder, and nothing else.
          const int index = indexOf(presetManager->getUserPresetNames(), name);
          if (index >= 0) presetManager->deleteUserPreset(index, name);
        }
        showList(1);
      },
      [] {});
}

void PresetModal::doLayout() {
  const std::string& title = titleLabel->name;
  titleLabel->width = global.bigFont.getWidth(title);
  titleLabel->height = global.bigFont.getHeight(title);

  // Children of the root are placed in its own coordinates.
  const Layer* root = getRoot();
  const float rootWidth = root != this ? root->width : static_cast<float>(g.width);
  const float rootHeight = root != this ? root->height : static_cast<float>(g.height);
  const float padding = static_cast<float>(global.padding);
  const float spacing = static_cast<float>(global.spacing);
  // A window three times wider than high gets a quarter of the width, one
  // twice as high as wide all of it.
  const float aspect = rootHeight > 0 ? rootWidth / rootHeight : 1;
  const float share = mapf(aspect, 3, 0.5f, 0.25f, 1, true);
  width = share * (rootWidth - 4 * padding);
  height = rootHeight - 4 * padding;
  x = rootWidth / 2 - width / 2;
  y = rootHeight / 2 - height / 2;

  list->set(0, 0, width, height);
  list->setItemHeight(3 * global.font.getHeight("I"));

  using Flexbox::LayoutDescription;
  const auto buttonIn = [](TFXButton* button, float marginRight) {
    if (marginRight > 0) {
      return LayoutDescription(button, {{"grow", "1"}, {"height", "100%"}, {"margin-right", marginRight}});
    }
    return LayoutDescription(button, {{"grow", "1"}, {"height", "100%"}});
  };
  Flexbox::Layout layout(
      this, {{"direction", "vertical"}, {"align", "center"}},
      {LayoutDescription(titleLabel, {{"width", titleLabel->width},
                                      {"height", titleLabel->height},
                                      {"margin-bottom", padding}}),
       LayoutDescription(selector, {{"width", "50%"}, {"height", 2 * padding}, {"margin-bottom", spacing}}),
       LayoutDescription(list, {{"width", "100%"}, {"height", "40%"}, {"grow", 1}}),
       LayoutDescription(nullptr,
                         {{"direction", "horizontal"},
                          {"width", "100%"},
                          {"height", 2 * padding},
                          {"margin-top", spacing}},
                         {buttonIn(loadButton, spacing), buttonIn(saveButton, spacing),
                          buttonIn(newButton, spacing), buttonIn(deleteButton, 0)})});
  layout.calculate();
  selector->createVbos();
  showList(mode());
  sizeToContent();
}

void PresetModal::show() {
  doLayout();
  Modal::show();
}
