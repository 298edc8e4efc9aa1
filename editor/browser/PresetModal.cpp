#include "editor/browser/PresetModal.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

#include "editor/Global.h"
#include "editor/browser/PresetListItemView.h"
#include "editor/widgets/DisplayText.h"
#include "editor/widgets/Segmented.h"
#include "editor/widgets/TFXButton.h"
#include "editor/widgets/TFXLabel.h"
#include "framework/core/Helpers.h"
#include "framework/core/Log.h"
#include "framework/core/PresetManager.h"
#include "framework/graphics/Drawer.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Vbo.h"
#include "framework/ui/App.h"
#include "framework/ui/Flexbox.h"
#include "framework/ui/ScrollingList.h"

namespace {

// Position of `name` in `names`, or -1.
int indexOf(const std::vector<std::string>& names, const std::string& name) {
  auto at = std::find(names.begin(), names.end(), name);
  return at == names.end() ? -1 : static_cast<int>(at - names.begin());
}

// Names in messages keep to this many characters.
constexpr std::size_t kShownNameCharacters = 40;

// The system's words for a folder the user may not write.
bool isFolderPermission(const std::string& detail) {
  for (int error : {EACCES, EPERM, EROFS, ENOTDIR}) {
    if (detail == std::error_code(error, std::generic_category()).message()) return true;
  }
  return false;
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
    // Rows rebuilt for a new width keep showing the selection.
    const bool chosen = entry != nullptr && entry == list->getSelectedItem();
    auto* row = new PresetListItemView(g, std::move(entry), global);
    row->selected = chosen;
    return row;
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

std::vector<std::shared_ptr<ScrollingListItem>> PresetModal::entries(int listMode) const {
  std::vector<std::string> names;
  if (presetManager) {
    names = listMode == 1 ? presetManager->getUserPresetNames() : presetManager->getFactoryPresetNames();
  }
  std::vector<std::shared_ptr<ScrollingListItem>> items;
  items.reserve(names.size());
  for (const std::string& name : names) items.push_back(std::make_shared<ScrollingListItem>(name));
  return items;
}

void PresetModal::showList(int newMode) {
  selector->selected = newMode;
  list->setItems(entries(newMode));
  enableButtons(-1);
}

void PresetModal::relist() {
  const std::shared_ptr<ScrollingListItem> chosen = list->getSelectedItem();
  // Cleared first, so that setItems has no selection to report.
  list->selectedIndex = -1;
  list->setItems(entries(mode()));
  int index = -1;
  for (std::size_t i = 0; chosen && i < list->items.size(); ++i) {
    if (list->items[i]->text == chosen->text) index = static_cast<int>(i);
  }
  if (index >= 0) {
    list->selectedIndex = index;
    if (auto* row = dynamic_cast<ScrollingListItemView*>(list->content->getChild(index))) row->selected = true;
  }
  enableButtons(index);
}

void PresetModal::selectionChanged(int index) {
  say("");
  enableButtons(index);
}

void PresetModal::enableButtons(int index) {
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
  const std::string name = entry->text;
  say("");
  if (mode() == 1) {
    // The user folder may have changed since the list was read: load the
    // preset of the selected name, wherever it now lies.
    const int index = indexOf(presetManager->getUserPresetNames(), name);
    if (index < 0) {
      showList(1);
      say("\"" + name + "\" is no longer there");
      return;
    }
    if (!presetManager->loadUserPreset(index)) {
      tellFailure("loaded", name);
      return;
    }
  } else {
    const int index = list->selectedIndex;
    const std::vector<std::string> names = presetManager->getFactoryPresetNames();
    if (index >= static_cast<int>(names.size())) return;
    if (!presetManager->loadFactoryPreset(index)) {
      tellFailure("loaded", name);
      return;
    }
  }
  // The state now playing carries the name the preset field shows.
  if (nameState) nameState(name);
  reportName(name);
  close();
}

bool PresetModal::saveNamed(const std::string& name, bool keepName) {
  const bool naming = nameState && PresetManager::isValidPresetName(name);
  const std::string previous = naming ? nameState(name) : std::string();
  const bool saved = presetManager->savePreset(name);
  if (naming && (keepName || !saved)) nameState(previous);
  return saved;
}

void PresetModal::save() {
  auto entry = list->getSelectedItem();
  say("");
  if (mode() == 1 && list->selectedIndex != -1 && entry && presetManager) {
    const std::string name = entry->text;
    if (saveNamed(name, true)) {
      close();
    } else if (presetManager->lastFailure == PresetManager::Failure::invalidName) {
      askForName(kNameRefused, name);
    } else {
      tellFailure("saved", name);
    }
    return;
  }
  showList(1);
  newPreset();
}

void PresetModal::newPreset() {
  say("");
  askForName(kNamePrompt, "");
}

void PresetModal::askForName(const std::string& message, const std::string& defaultText) {
  if (global.app == nullptr) return;
  std::weak_ptr<char> alive = alive_;
  global.app->dialogs.textbox(kDialogTitle, message, defaultText, [this, alive](std::string text, bool ok) {
    if (alive.expired() || !ok || text.empty()) return;
    saveAs(text);
  });
}

void PresetModal::saveAs(const std::string& name) {
  if (!presetManager) return;
  if (!saveNamed(name, false)) {
    if (presetManager->lastFailure == PresetManager::Failure::invalidName) {
      // Nothing was written: ask again, keeping what the user typed.
      askForName(kNameRefused, name);
    } else {
      showList(1);
      tellFailure("saved", name);
    }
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
  say("");
  std::weak_ptr<char> alive = alive_;
  global.app->dialogs.confirm(
      kDialogTitle, kDeleteQuestion,
      [this, alive, name] {
        if (alive.expired() || !presetManager) return;
        // Deletes the preset the user saw, wherever it now lies in the
        // folder, and nothing else.
        const int index = indexOf(presetManager->getUserPresetNames(), name);
        const bool deleted = index >= 0 && presetManager->deleteUserPreset(index, name);
        showList(1);
        if (index < 0) {
          say("\"" + name + "\" is no longer there");
        } else if (!deleted) {
          tellFailure("deleted", name);
        }
      },
      [] {});
}

void PresetModal::tellFailure(const std::string& action, const std::string& name) {
  const std::string shown = displaytext::shorten(name, kShownNameCharacters);
  const std::string quoted = "\"" + shown + "\"";
  const std::string& detail = presetManager->lastFailureDetail;
  const std::string file = presetManager->getUserPresetDir() + "/" + shown + presetManager->getPresetExtension();
  switch (presetManager->lastFailure) {
    case PresetManager::Failure::refused:
      say(quoted + " could not be loaded: its file is damaged (" + presetManager->lastFailurePath + ")");
      break;
    case PresetManager::Failure::unreadable:
      say(quoted + " could not be loaded" + (detail.empty() ? "" : ": " + detail) + " (" +
          presetManager->lastFailurePath + ")");
      break;
    case PresetManager::Failure::noSuchPreset:
      say(quoted + " is no longer there");
      break;
    case PresetManager::Failure::invalidName:
      say(quoted + " is not a name a preset can have");
      break;
    case PresetManager::Failure::folderNotWritable:
      if (isFolderPermission(detail)) {
        say(std::string(kFolderNotWritable) + ", so " + quoted + " was not " + action + " (" +
            presetManager->getUserPresetDir() + (detail.empty() ? "" : ": " + detail) + ")");
        break;
      }
      [[fallthrough]];  // another cause (a name too long, say): the system's own words
    case PresetManager::Failure::writeFailed:
    case PresetManager::Failure::removeFailed:
    case PresetManager::Failure::none:
      say(quoted + " could not be " + action + (detail.empty() ? "" : ": " + detail) + " (" + file + ")");
      break;
  }
}

void PresetModal::say(const std::string& text) {
  if (text == message) return;
  message = text;
  placeMessage();
  if (listHeight_ >= 0 && !text.empty()) {
    // The row a message is about shows, though the list may have given up a
    // band for it or been scrolled away: the selected row comes into view
    // (a glide that would carry it out again stops). A message going away
    // moves nothing.
    const float offset = list->content->y;
    scrollTo(offset);
    if (list->content->y != offset) list->velocity = 0;
  }
  if (!text.empty()) Log::e() << text;
}

void PresetModal::placeMessage() {
  messageBox_.reset();
  messageLines_.clear();
  messageRect_ = Rectf(0, 0, 0, 0);
  // Not laid out yet: the next layout places the message.
  if (listHeight_ < 0) return;
  // The list takes back the band a message had.
  list->height = listHeight_;
  if (message.empty()) return;

  const float pad = static_cast<float>(global.spacing);
  const float lineHeight = global.font.getHeight("Ig") * 1.3f;
  const Layer* root = getRoot();
  const float rootWidth = root != this ? root->width : static_cast<float>(g.width);
  const float rootHeight = root != this ? root->height : static_cast<float>(g.height);
  // Right of the browser, clear of its rounded background (which reaches
  // 2 corner radii out) by a spacing, and of the window's edge by another.
  const float sideX = x + width + 2 * global.cornerRadius + pad;
  const float sideWidth = std::min(rootWidth - pad - sideX, 1.5f * width);
  if (sideWidth >= 0.75f * width) {
    messageLines_ = displaytext::wrap(global.font, message, std::max(1.0f, sideWidth - 2 * pad));
    const float boxHeight = static_cast<float>(messageLines_.size()) * lineHeight + pad;
    const float top = std::max(0.0f, std::min(y + list->y, rootHeight - boxHeight));
    messageRect_ = Rectf(sideX, top, sideWidth, boxHeight);
    return;
  }
  // A band at the foot of the list's place, the list above it.
  messageLines_ = displaytext::wrap(global.font, message, std::max(1.0f, width - 2 * pad));
  const float boxHeight = static_cast<float>(messageLines_.size()) * lineHeight + pad;
  messageRect_ = Rectf(x, y + list->y + listHeight_ - boxHeight, width, boxHeight);
  list->height = std::max(0.0f, listHeight_ - boxHeight - pad);
}

void PresetModal::doLayout() {
  // Where the list was scrolled to, in rows: their height follows the text,
  // which follows the window.
  const float rowsAbove = list->itemHeight > 0 ? -list->content->y / list->itemHeight : 0;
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
  // The button row is high enough for the captions at their least readable
  // size (a narrow button clips its caption's sides).
  float leastHeight = 0;
  for (TFXButton* button : {loadButton, saveButton, newButton, deleteButton})
    leastHeight = std::max(leastHeight, button->leastSize().y);
  x = rootWidth / 2 - width / 2;
  y = rootHeight / 2 - height / 2;

  list->set(0, 0, width, height);
  list->setItemHeight(3 * global.font.getHeight("I"));

  // The list takes what the title, the selector and the button row leave,
  // so nothing overlaps however small the window.
  const float rowHeight = std::max(2 * padding, leastHeight);
  const float listHeight =
      std::max(0.0f, height - (titleLabel->height + padding + 2 * padding + spacing + spacing + rowHeight));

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
       LayoutDescription(list, {{"width", "100%"}, {"height", listHeight}}),
       LayoutDescription(nullptr,
                         {{"direction", "horizontal"},
                          {"width", "100%"},
                          {"height", rowHeight},
                          {"margin-top", spacing}},
                         {buttonIn(loadButton, spacing), buttonIn(saveButton, spacing),
                          buttonIn(newButton, spacing), buttonIn(deleteButton, 0)})});
  layout.calculate();
  selector->createVbos();
  relist();
  sizeToContent();
  listHeight_ = list->height;
  // A message that is up follows the new shape.
  placeMessage();
  scrollToRow(rowsAbove);
}

void PresetModal::scrollToRow(float rowsAbove) { scrollTo(-rowsAbove * list->itemHeight); }

void PresetModal::scrollTo(float offset) {
  const float shown = list->height;
  if (const Layer* row = list->selectedIndex >= 0 ? list->content->getChild(list->selectedIndex) : nullptr) {
    offset = std::min(offset, shown - (row->y + row->height));  // not below the list's foot
    offset = std::max(offset, -row->y);                         // nor above its top
  }
  offset = std::max(offset, std::min(0.0f, shown - list->content->height));
  list->content->y = std::min(offset, 0.0f);
}

void PresetModal::show() {
  say("");
  list->unselect();
  doLayout();
  Modal::show();
}

void PresetModal::_draw() {
  Modal::_draw();
  if (visible && !message.empty()) drawMessage();
}

void PresetModal::drawMessage() {
  const Rectf& box = messageRect_;
  const float pad = static_cast<float>(global.spacing);
  const float lineHeight = global.font.getHeight("Ig") * 1.3f;
  if (!messageBox_) {
    Drawer d;
    d.strokeWeight = global.strokeWeight;
    d.fill();
    d.setColor(global.highlightColor);
    d.drawRoundedRect(box, global.cornerRadius);
    d.noFill();
    d.setColor(1);
    d.drawRoundedRect(box, global.cornerRadius);
    messageBox_ = Vbo::create();
    d.commit(messageBox_);
  }
  g.setColor(1);
  messageBox_->draw(g);
  float lineY = box.y + pad / 2 + lineHeight / 2;
  for (const std::string& line : messageLines_) {
    global.font.drawCentred(g, line, glm::vec2(box.x + box.width / 2, lineY));
    lineY += lineHeight;
  }
}
