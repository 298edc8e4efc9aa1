#include "editor/browser/PresetModal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "editor/browser/PresetListItemView.h"
#include "editor/widgets/Segmented.h"
#include "editor/widgets/TFXButton.h"
#include "editor/widgets/TFXLabel.h"
#include "editor/widgets/WidgetTest.h"
#include "framework/core/Plugin.h"
#include "framework/core/PresetManager.h"
#include "framework/graphics/Graphics.h"
#include "framework/ui/App.h"
#include "framework/ui/RootLayer.h"
#include "framework/ui/ScrollingList.h"
#include "support/ReadOnlyFolder.h"
#include "support/ScriptedAlertPresenter.h"
#include "support/StreamCapture.h"
#include "support/TempDataFolder.h"
#include "support/TempDocumentsFolder.h"

namespace fs = std::filesystem;
using testsupport::LogCapture;
using testsupport::ScriptedAlertPresenter;

namespace {

// A plug-in whose state is a text: serialize writes `state`, loading a
// preset records the file's text; a text starting with "bad" is refused, as
// the engine refuses a damaged document.
class TextPlugin : public Plugin {
 public:
  std::string getName() override { return "tarvofx"; }
  void serialize(std::vector<std::uint8_t>& out) override { out.assign(state.begin(), state.end()); }
  void deserialize(std::vector<std::uint8_t>& bytes) override { loaded.emplace_back(bytes.begin(), bytes.end()); }
  bool loadFromFile(const std::string& path) override {
    const bool read = Plugin::loadFromFile(path);
    if (read && loaded.back().rfind("bad", 0) != 0) return true;
    loaded.pop_back();
    return false;
  }

  std::string state = "current";
  std::vector<std::string> loaded;
};

using Names = std::vector<std::string>;

std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// A browser in an app 800 by 600 whose dialogs are answered by the test, over
// a data folder with three factory presets and a documents folder with
// three user presets.
class PresetModalTest : public testsupport::WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    if (HasFatalFailure()) return;
    resize(800, 600);
    // The fonts are loaded; from here on the data folder is the test's.
    data.emplace();
    for (const char* name : {"Alpha", "Bravo", "Charlie"}) {
      data->add(std::string("factory-presets/") + name + ".tarvofxpreset", std::string("factory ") + name);
    }
    plugin = std::make_shared<TextPlugin>();
    {
      LogCapture quiet;
      store = plugin->getPresetManager();
      for (const char* name : {"mine 1", "mine 2", "zebra"}) addUserPreset(name);
    }
    app.viewController = &dialogs;
    global.app = &app;
    global.presetNameChanged = [this](std::string name) { reported.push_back(name); };
    app.root->set(0, 0, 800, 600);
    browser = new PresetModal(global, g, store);
    app.root->addChild(browser);
  }

  void addUserPreset(const std::string& name, const std::string& text = "") {
    std::ofstream(userFile(name)) << (text.empty() ? "user " + name : text);
  }
  std::string userFile(const std::string& name) const {
    store->ensureUserPresetDir();
    return store->getUserPresetDir() + "/" + name + ".tarvofxpreset";
  }

  Names listed() const {
    Names names;
    for (const auto& item : browser->list->items) names.push_back(item->text);
    return names;
  }
  // LOAD, SAVE, NEW, DELETE enabled.
  std::vector<bool> enabled() const {
    return {browser->loadButton->enabled, browser->saveButton->enabled, browser->newButton->enabled,
            browser->deleteButton->enabled};
  }

  // Touches in the root's space; `at` gives a point of a child of the
  // browser, in the browser's space.
  void tapAt(float x, float y, int id = 0) {
    app.root->_touchDown(x, y, id);
    app.root->_touchUp(x, y, id);
  }
  void tap(const Layer* child) {
    tapAt(browser->x + child->x + child->width / 2, browser->y + child->y + child->height / 2);
  }
  void tapRow(int row) {
    const ScrollingList& list = *browser->list;
    tapAt(browser->x + list.x + 40,
          browser->y + list.y + list.content->y + (static_cast<float>(row) + 0.5f) * list.itemHeight);
  }
  // The window takes a new size while the browser is up: the editor's
  // metrics follow it, and the browser is laid out again as the editor's
  // layout does for a pop-up that is up.
  void resizeWindow(int w, int h) {
    resize(w, h);
    app.root->set(0, 0, float(w), float(h));
    global.doLayout(float(w), float(h));
    browser->layoutSelfAndChildren();
    browser->sizeToContent();
  }
  // The row of `name` on the surface.
  Rectf rowOnSurface(const std::string& name) const {
    const ScrollingList& list = *browser->list;
    for (int i = 0; i < int(list.items.size()); ++i) {
      if (list.items[size_t(i)]->text != name) continue;
      const Layer* row = list.content->children[size_t(i)];
      return Rectf(browser->x + list.x, browser->y + list.y + list.content->y + row->y, row->width, row->height);
    }
    return Rectf(0, 0, 0, 0);
  }
  void tapOption(int option) {
    const Segmented& s = *browser->selector;
    tapAt(browser->x + s.x + s.width * (option + 0.5f) / 2, browser->y + s.y + s.height / 2);
  }

  testsupport::TempDocumentsFolder documents;
  std::optional<testsupport::TempDataFolder> data;
  std::shared_ptr<TextPlugin> plugin;
  std::shared_ptr<PresetManager> store;
  App app{g};
  ScriptedAlertPresenter dialogs;
  Names reported;
  PresetModal* browser = nullptr;
};

TEST_F(PresetModalTest, BuiltWithItsChildrenAndTheFactoryList) {
  EXPECT_FALSE(browser->visible);
  const std::vector<Layer*> order{browser->titleLabel,  browser->selector,   browser->list,
                                  browser->loadButton,  browser->saveButton, browser->newButton,
                                  browser->deleteButton};
  ASSERT_EQ(browser->getNumChildren(), 7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(browser->getChild(i), order[i]) << i;
  EXPECT_EQ(browser->titleLabel->name, "PRESETS");
  EXPECT_EQ(browser->selector->options, (Names{"FACTORY", "USER"}));
  EXPECT_EQ(browser->loadButton->text, "LOAD");
  EXPECT_EQ(browser->saveButton->text, "SAVE");
  EXPECT_EQ(browser->newButton->text, "NEW");
  EXPECT_EQ(browser->deleteButton->text, "DELETE");
  EXPECT_EQ(browser->deleteButton->textColor, glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(browser->loadButton->textColor, glm::vec4(1, 1, 1, 1));
  EXPECT_EQ(browser->selector->selected, 0);
  EXPECT_EQ(listed(), (Names{"Alpha", "Bravo", "Charlie"}));
  EXPECT_EQ(enabled(), (std::vector<bool>{false, false, true, false}));
  auto row = browser->list->getNewListItem(std::make_shared<ScrollingListItem>("x"));
  EXPECT_NE(dynamic_cast<PresetListItemView*>(row), nullptr);
  delete row;
}

// Selecting a factory row enables LOAD only; a user row LOAD, SAVE and
// DELETE. The selector switches lists and clears the selection.
TEST_F(PresetModalTest, SelectionEnablesTheButtonsOfItsMode) {
  browser->show();
  EXPECT_TRUE(browser->visible);
  EXPECT_EQ(enabled(), (std::vector<bool>{false, false, true, false}));
  tapRow(1);
  EXPECT_EQ(browser->list->selectedIndex, 1);
  EXPECT_EQ(enabled(), (std::vector<bool>{true, false, true, false}));
  EXPECT_TRUE(browser->loadButton->dirty);

  tapOption(1);
  EXPECT_EQ(browser->selector->selected, 1);
  EXPECT_EQ(listed(), (Names{"mine 1", "mine 2", "zebra"}));
  EXPECT_EQ(browser->list->selectedIndex, -1);
  EXPECT_EQ(enabled(), (std::vector<bool>{false, false, true, false}));
  tapRow(2);
  EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true, true}));

  tapOption(0);
  EXPECT_EQ(listed(), (Names{"Alpha", "Bravo", "Charlie"}));
  EXPECT_EQ(enabled(), (std::vector<bool>{false, false, true, false}));
}

// A tap on the list that turns into a scroll takes the selection away, and
// with it LOAD, SAVE and DELETE.
TEST_F(PresetModalTest, ATapThatBecomesAScrollDisablesTheButtons) {
  browser->show();
  tapOption(1);
  tapRow(0);
  ASSERT_EQ(enabled(), (std::vector<bool>{true, true, true, true}));
  const ScrollingList& list = *browser->list;
  const float x = browser->x + list.x + 40, y = browser->y + list.y + list.itemHeight * 1.5f;
  app.root->_touchDown(x, y, 3);
  app.root->_touchMoved(x, y - 30, 3);
  app.root->_touchUp(x, y - 30, 3);
  EXPECT_EQ(list.selectedIndex, -1);
  EXPECT_EQ(enabled(), (std::vector<bool>{false, false, true, false}));
}

TEST_F(PresetModalTest, LoadsTheSelectedPresetAndReportsItsName) {
  int done = 0;
  browser->modalDone = [&done] { ++done; };
  browser->show();
  tap(browser->loadButton);  // disabled without a selection
  EXPECT_TRUE(plugin->loaded.empty());
  tapRow(2);
  {
    LogCapture quiet;
    tap(browser->loadButton);
  }
  EXPECT_EQ(plugin->loaded, (Names{"factory Charlie"}));
  EXPECT_EQ(reported, (Names{"Charlie"}));
  EXPECT_FALSE(browser->visible);
  EXPECT_EQ(done, 1);

  browser->show();
  tapOption(1);
  tapRow(1);
  {
    LogCapture quiet;
    tap(browser->loadButton);
  }
  EXPECT_EQ(plugin->loaded, (Names{"factory Charlie", "user mine 2"}));
  EXPECT_EQ(reported, (Names{"Charlie", "mine 2"}));
  EXPECT_FALSE(browser->visible);
}

// The user folder changed after the list was read: LOAD still loads the
// preset whose name the user chose; if it is gone, nothing is loaded and
// the list is read again.
TEST_F(PresetModalTest, LoadActsOnThePresetTheUserSaw) {
  browser->show();
  tapOption(1);
  tapRow(1);  // "mine 2"
  addUserPreset("aardvark");
  {
    LogCapture quiet;
    tap(browser->loadButton);
  }
  EXPECT_EQ(plugin->loaded, (Names{"user mine 2"}));
  EXPECT_EQ(reported, (Names{"mine 2"}));

  browser->show();
  tapOption(1);
  tapRow(3);  // "zebra"
  fs::remove(userFile("zebra"));
  {
    LogCapture quiet;
    tap(browser->loadButton);
  }
  EXPECT_EQ(plugin->loaded.size(), 1u);
  EXPECT_EQ(reported.size(), 1u);
  EXPECT_TRUE(browser->visible);
  EXPECT_EQ(listed(), (Names{"aardvark", "mine 1", "mine 2"}));
  EXPECT_EQ(enabled(), (std::vector<bool>{false, false, true, false}));
}

// SAVE with nothing selected switches to the user list and asks for a name;
// Cancel and an empty name save nothing and leave the browser open; a name
// saves the current state, reports it and closes.
TEST_F(PresetModalTest, SaveUnderANewName) {
  browser->show();
  tapRow(0);
  tap(browser->saveButton);  // disabled in factory mode
  EXPECT_TRUE(dialogs.shown.empty());
  browser->saveButton->enabled = true;  // reachable through SAVE's rule for factory mode
  tap(browser->saveButton);
  EXPECT_EQ(browser->selector->selected, 1);
  EXPECT_EQ(listed(), (Names{"mine 1", "mine 2", "zebra"}));
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].title, "TarvoFX");
  EXPECT_EQ(dialogs.shown[0].message, "Give your preset a name");
  EXPECT_EQ(dialogs.shown[0].fieldText, "");
  EXPECT_TRUE(dialogs.shown[0].hasTextField);

  dialogs.tap("Cancel");
  tap(browser->newButton);
  dialogs.tapTyping("Ok", "");
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_TRUE(browser->visible);
  EXPECT_EQ(listed(), (Names{"mine 1", "mine 2", "zebra"}));
  EXPECT_TRUE(reported.empty());

  plugin->state = "new sound";
  tap(browser->newButton);
  {
    LogCapture quiet;
    dialogs.tapTyping("Ok", "Night Drive");
  }
  EXPECT_EQ(readText(userFile("Night Drive")), "new sound");
  EXPECT_EQ(reported, (Names{"Night Drive"}));
  EXPECT_FALSE(browser->visible);
  EXPECT_EQ(listed(), (Names{"Night Drive", "mine 1", "mine 2", "zebra"}));
}

// A name the store refuses is reported and asked for again with the typed
// text kept; nothing is written and nothing reported until a name is taken.
TEST_F(PresetModalTest, RefusedNamesAreReportedAndAskedAgain) {
  browser->show();
  for (const std::string& bad : Names{"../escape", "a/b", "..", "tab\there"}) {
    tap(browser->newButton);
    {
      LogCapture quiet;
      dialogs.tapTyping("Ok", bad);
    }
    ASSERT_EQ(dialogs.shown.size(), 1u) << bad;
    EXPECT_EQ(dialogs.shown[0].title, "TarvoFX");
    EXPECT_EQ(dialogs.shown[0].message,
              "The preset could not be saved under that name. Give your preset another name");
    EXPECT_EQ(dialogs.shown[0].fieldText, bad);
    EXPECT_TRUE(browser->visible);
    EXPECT_TRUE(reported.empty());
    dialogs.tap("Cancel");
  }
  EXPECT_EQ(store->getUserPresetNames(), (Names{"mine 1", "mine 2", "zebra"}));
  EXPECT_FALSE(fs::exists(fs::path(documents.path()) / "escape.tarvofxpreset"));

  tap(browser->newButton);
  {
    LogCapture quiet;
    dialogs.tapTyping("Ok", "a/b");
    dialogs.tapTyping("Ok", "a-b");
  }
  EXPECT_EQ(reported, (Names{"a-b"}));
  EXPECT_TRUE(fs::exists(userFile("a-b")));
  EXPECT_FALSE(browser->visible);
}

// SAVE with a user row selected overwrites that preset at once: no
// question, no name report.
TEST_F(PresetModalTest, SaveOverwritesTheSelectedUserPreset) {
  browser->show();
  tapOption(1);
  tapRow(0);
  plugin->state = "changed";
  {
    LogCapture quiet;
    tap(browser->saveButton);
  }
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_EQ(readText(userFile("mine 1")), "changed");
  EXPECT_EQ(readText(userFile("mine 2")), "user mine 2");
  EXPECT_TRUE(reported.empty());
  EXPECT_FALSE(browser->visible);
}

// DELETE asks first; Cancel keeps the preset, Ok deletes it, refreshes the
// user list and leaves the browser open with nothing selected.
TEST_F(PresetModalTest, DeleteAfterConfirmation) {
  browser->show();
  tapOption(1);
  tapRow(1);
  tap(browser->deleteButton);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].title, "TarvoFX");
  EXPECT_EQ(dialogs.shown[0].message, "Are you sure you want to delete this preset?");
  EXPECT_FALSE(dialogs.shown[0].hasTextField);
  dialogs.tap("Cancel");
  EXPECT_TRUE(fs::exists(userFile("mine 2")));
  EXPECT_EQ(browser->list->selectedIndex, 1);

  tap(browser->deleteButton);
  {
    LogCapture quiet;
    dialogs.tap("Ok");
  }
  EXPECT_FALSE(fs::exists(userFile("mine 2")));
  EXPECT_EQ(listed(), (Names{"mine 1", "zebra"}));
  EXPECT_TRUE(browser->visible);
  EXPECT_EQ(browser->list->selectedIndex, -1);
  EXPECT_EQ(enabled(), (std::vector<bool>{false, false, true, false}));
}

// The folder changes while the question is up: the preset the user chose
// goes, wherever it now lies, and no other; a preset already gone costs
// nothing else.
TEST_F(PresetModalTest, DeleteActsOnThePresetTheUserSaw) {
  browser->show();
  tapOption(1);
  tapRow(1);  // "mine 2"
  tap(browser->deleteButton);
  addUserPreset("aardvark");  // "mine 1" now lies at index 1
  {
    LogCapture quiet;
    dialogs.tap("Ok");
  }
  EXPECT_EQ(store->getUserPresetNames(), (Names{"aardvark", "mine 1", "zebra"}));

  tapRow(2);  // "zebra"
  tap(browser->deleteButton);
  fs::remove(userFile("zebra"));
  {
    LogCapture quiet;
    dialogs.tap("Ok");
  }
  EXPECT_EQ(store->getUserPresetNames(), (Names{"aardvark", "mine 1"}));
  EXPECT_EQ(listed(), (Names{"aardvark", "mine 1"}));
}

// DELETE does nothing in factory mode or without a selection, even when the
// button is forced on.
TEST_F(PresetModalTest, DeleteNeedsAUserRow) {
  browser->show();
  tapRow(0);
  browser->deleteButton->enabled = true;
  tap(browser->deleteButton);
  tapOption(1);
  browser->deleteButton->enabled = true;
  tap(browser->deleteButton);
  EXPECT_TRUE(dialogs.shown.empty());
}

// An answer that arrives after the browser is gone does nothing.
TEST_F(PresetModalTest, LateAnswersAfterTheBrowserIsGone) {
  browser->show();
  tap(browser->newButton);
  tapOption(1);
  tapRow(0);
  tap(browser->deleteButton);
  ASSERT_EQ(dialogs.shown.size(), 2u);
  delete browser;
  browser = nullptr;
  dialogs.tapTyping("Ok", "Ghost");
  dialogs.tap("Ok");
  EXPECT_EQ(store->getUserPresetNames(), (Names{"mine 1", "mine 2", "zebra"}));
  EXPECT_TRUE(reported.empty());
}

// Height: the window's less 4 x padding. Width: a share of the window's
// width less 4 x padding that falls from 1 (twice as high as wide) to 0.25
// (three times wider than high). The list rows are three "I"s high.
TEST_F(PresetModalTest, LayoutFollowsTheWindowShape) {
  struct Case {
    int w, h;
    float share;
  };
  for (const Case c : {Case{1200, 400, 0.25f}, Case{400, 800, 1}, Case{2000, 400, 0.25f},
                       Case{300, 900, 1}, Case{800, 800, 0.85f}}) {
    resize(c.w, c.h);
    app.root->set(0, 0, float(c.w), float(c.h));
    browser->show();
    const float w = c.share * (c.w - 84), h = c.h - 84.0f;
    EXPECT_NEAR(browser->width, w, 1) << c.w << "x" << c.h;
    EXPECT_NEAR(browser->height, h, 1) << c.w << "x" << c.h;
    EXPECT_NEAR(browser->x, c.w / 2.0f - w / 2, 1);
    EXPECT_NEAR(browser->y, c.h / 2.0f - h / 2, 1);
    browser->close();
  }
  resize(800, 600);
  app.root->set(0, 0, 800, 600);
  browser->show();
  const float width = browser->width;
  EXPECT_FLOAT_EQ(browser->list->itemHeight, 3 * global.font.getHeight("I"));
  const TFXLabel& title = *browser->titleLabel;
  EXPECT_NEAR(title.width, global.bigFont.getWidth("PRESETS"), 1);
  EXPECT_NEAR(title.x + title.width / 2, width / 2, 1);
  EXPECT_EQ(title.y, 0);
  const Segmented& selector = *browser->selector;
  EXPECT_NEAR(selector.width, width / 2, 1);
  EXPECT_NEAR(selector.height, 42, 1);
  EXPECT_NEAR(selector.y, title.height + 21, 1);
  const ScrollingList& list = *browser->list;
  EXPECT_NEAR(list.y, selector.y + 42 + 16, 1);
  EXPECT_NEAR(list.width, width, 1);
  const TFXButton& load = *browser->loadButton;
  const TFXButton& del = *browser->deleteButton;
  EXPECT_NEAR(load.y, list.y + list.height + 16, 1);
  EXPECT_NEAR(load.height, 42, 1);
  EXPECT_NEAR(load.y + load.height, browser->height, 1);
  EXPECT_NEAR(load.x, 0, 1);
  EXPECT_NEAR(del.x + del.width, width, 1);
  EXPECT_NEAR(browser->saveButton->x - (load.x + load.width), 16, 1);
  EXPECT_NEAR(load.width, (width - 3 * 16) / 4, 1);
  EXPECT_EQ(browser->selector->vbos.size(), 2u);
}

// Every show reads the list again and clears the selection.
TEST_F(PresetModalTest, ShowReadsTheListAgain) {
  browser->show();
  tapOption(1);
  tapRow(0);
  browser->close();
  addUserPreset("new one");
  browser->show();
  EXPECT_EQ(browser->selector->selected, 1);
  EXPECT_EQ(listed(), (Names{"mine 1", "mine 2", "new one", "zebra"}));
  EXPECT_EQ(browser->list->selectedIndex, -1);
  EXPECT_EQ(enabled(), (std::vector<bool>{false, false, true, false}));
}

// For a person to look at, and a check of the selected row and captions.
TEST_F(PresetModalTest, Drawing) {
  browser->show();
  tapOption(1);
  tapRow(1);
  for (int i = 0; i < 12; ++i) app.root->_update();
  g.clear(glm::vec4(0, 0, 0, 1));
  app.root->_draw();
  auto& px = pixels("preset-modal");
  const ScrollingList& list = *browser->list;
  // The selected row's background is lighter than the others'.
  const int rx = int(browser->x + list.x + list.width - 10);
  const int selectedY = int(browser->y + list.y + 1.5f * list.itemHeight);
  const int otherY = int(browser->y + list.y + 0.5f * list.itemHeight);
  EXPECT_GT(px.at(rx, selectedY).r, px.at(rx, otherY).r + 30);
  // The row's caption is drawn in white from 20 points in.
  int x0, y0, x1, y1;
  const int left = int(browser->x + list.x);
  ASSERT_TRUE(testsupport::pixelBounds(px, left, otherY - 10, left + 200, otherY + 10,
                                       [](testsupport::Rgba c) { return c.r > 200 && c.g > 200; }, x0, y0, x1,
                                       y1));
  EXPECT_NEAR(x0, left + 20 * g.pixelScale, 4);
}

// A preset the plug-in refuses is told over the list; the browser stays open
// and no name is reported, so the preset field keeps the preset playing.
TEST_F(PresetModalTest, ARefusedPresetIsToldAndNotReported) {
  addUserPreset("broken", "bad bytes");
  int done = 0;
  browser->modalDone = [&done] { ++done; };
  browser->show();
  tapOption(1);
  tapRow(0);  // "broken"
  {
    LogCapture quiet;
    tap(browser->loadButton);
  }
  EXPECT_TRUE(plugin->loaded.empty());
  EXPECT_TRUE(reported.empty());
  EXPECT_TRUE(browser->visible);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(browser->message, "\"broken\" could not be loaded: its file is damaged (" + userFile("broken") + ")");

  // For a person to look at: the message in a band of its own at the foot
  // of the list's place (an 800 by 600 window leaves no room beside the
  // browser); the list above it gives that band up.
  for (int i = 0; i < 12; ++i) app.root->_update();
  g.clear(glm::vec4(0, 0, 0, 1));
  app.root->_draw();
  auto& px = pixels("preset-modal-message");
  const ScrollingList& list = *browser->list;
  const Rectf& box = browser->messageRect();
  EXPECT_NEAR(box.x, browser->x, 1e-3);
  EXPECT_NEAR(box.width, browser->width, 1e-3);
  EXPECT_LE(browser->y + list.y + list.height, box.y);
  EXPECT_LE(box.y + box.height, browser->y + browser->loadButton->y);
  // Inside the box's straight foot, below the text.
  const int footY = int(box.y + box.height - 4);
  const int footX = int(box.x + global.cornerRadius + 4);
  const glm::vec4 pink = global.highlightColor;
  EXPECT_TRUE(testsupport::nearColour(px.at(footX, footY), testsupport::rgba(pink.r, pink.g, pink.b), 14));

  // The next action clears it; a good preset loads and closes.
  tapRow(1);
  EXPECT_EQ(browser->message, "");
  {
    LogCapture quiet;
    tap(browser->loadButton);
  }
  EXPECT_EQ(reported, (Names{"mine 1"}));
  EXPECT_FALSE(browser->visible);
}

// A folder that cannot be written is told as such for NEW, SAVE and DELETE,
// without asking for another name, and nothing changes on disk.
TEST_F(PresetModalTest, AFolderThatCannotBeWrittenIsTold) {
  browser->show();
  tapOption(1);
  const std::string folder = store->getUserPresetDir();
  const std::string prefix = "The presets folder cannot be written, so ";
  {
    testsupport::ReadOnlyFolder readOnly(folder);
    LogCapture quiet;
    tap(browser->newButton);
    dialogs.tapTyping("Ok", "Night Drive");
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_TRUE(browser->visible);
    EXPECT_EQ(browser->message.rfind(prefix + "\"Night Drive\" was not saved (" + folder, 0), 0u)
        << browser->message;

    tapRow(0);  // "mine 1"
    tap(browser->saveButton);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(browser->message.rfind(prefix + "\"mine 1\" was not saved", 0), 0u) << browser->message;

    tapRow(1);  // "mine 2"
    tap(browser->deleteButton);
    dialogs.tap("Ok");
    EXPECT_EQ(browser->message.rfind(prefix + "\"mine 2\" was not deleted", 0), 0u)
        << browser->message;
  }
  EXPECT_TRUE(reported.empty());
  EXPECT_EQ(store->getUserPresetNames(), (Names{"mine 1", "mine 2", "zebra"}));
  EXPECT_EQ(readText(userFile("mine 1")), "user mine 1");
}

// A delete that fails for another reason says so too.
TEST_F(PresetModalTest, AFailedDeleteIsTold) {
  browser->show();
  tapOption(1);
  tapRow(2);  // "zebra"
  // The preset's file has become a folder with something in it.
  fs::remove(userFile("zebra"));
  fs::create_directories(userFile("zebra"));
  std::ofstream(userFile("zebra") + "/inside") << "x";
  tap(browser->deleteButton);
  {
    LogCapture quiet;
    dialogs.tap("Ok");
  }
  EXPECT_EQ(browser->message.rfind("\"zebra\" could not be deleted: ", 0), 0u) << browser->message;
  EXPECT_TRUE(fs::exists(userFile("zebra") + "/inside"));
  EXPECT_TRUE(browser->visible);
}

// NEW names the state as typed before saving (and keeps that name); SAVE
// over a user preset names the document as its file and gives the state
// its own name back; a failed save gives it back too.
TEST_F(PresetModalTest, SavedDocumentsAreNamedAsTheirFiles) {
  std::string stateName = "Space";
  std::vector<std::string> names;
  browser->nameState = [&](const std::string& name) {
    names.push_back(name);
    std::string previous = stateName;
    stateName = name;
    plugin->state = "named " + name;
    return previous;
  };
  browser->show();
  tap(browser->newButton);
  {
    LogCapture quiet;
    dialogs.tapTyping("Ok", "Night Drive");
  }
  EXPECT_EQ(readText(userFile("Night Drive")), "named Night Drive");
  EXPECT_EQ(stateName, "Night Drive");
  EXPECT_EQ(reported, (Names{"Night Drive"}));

  browser->show();
  tapOption(1);
  tapRow(1);  // "mine 1"
  {
    LogCapture quiet;
    tap(browser->saveButton);
  }
  EXPECT_EQ(readText(userFile("mine 1")), "named mine 1");
  EXPECT_EQ(stateName, "Night Drive");

  browser->show();
  {
    testsupport::ReadOnlyFolder readOnly(store->getUserPresetDir());
    LogCapture quiet;
    tap(browser->newButton);
    dialogs.tapTyping("Ok", "Lost");
  }
  EXPECT_EQ(stateName, "Night Drive");
  EXPECT_EQ(names, (Names{"Night Drive", "mine 1", "Night Drive", "Lost", "Night Drive"}));
}

// A user preset whose file cannot be read is told with the file and the
// system's reason, never reaching the plug-in; "damaged" is said only of a
// file that was read and refused.
TEST_F(PresetModalTest, AFailedLoadNamesTheFileAndTheSystemsReason) {
  struct Case {
    std::string name;
    std::function<void(const std::string& path)> make;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"Dangling", [](const std::string& p) { fs::create_symlink(p + ".gone", p); }, ": No such file or directory"},
      {"Folder", [](const std::string& p) { fs::create_directory(p); }, ": Is a directory"},
      {"Loop", [](const std::string& p) { fs::create_symlink(fs::path(p).filename(), p); },
       ": Too many levels of symbolic links"},
      {"Refused", [](const std::string& p) { std::ofstream(p) << "bad bytes"; }, ": its file is damaged"},
  };
  for (const Case& c : cases) c.make(userFile(c.name));
  browser->show();
  tapOption(1);
  const Names names = listed();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto row = std::find(names.begin(), names.end(), c.name);
    ASSERT_NE(row, names.end());
    tapRow(static_cast<int>(row - names.begin()));
    testsupport::StreamCapture out(1);
    {
      LogCapture log;
      tap(browser->loadButton);
      EXPECT_EQ(log.text().find("parse"), std::string::npos) << log.text();
    }
    EXPECT_EQ(browser->message, "\"" + c.name + "\" could not be loaded" + c.reason + " (" + userFile(c.name) + ")");
    EXPECT_TRUE(plugin->loaded.empty());
    EXPECT_EQ(out.text(), "") << "the plug-in was asked to read it";
    EXPECT_TRUE(reported.empty());
    EXPECT_TRUE(browser->visible);
  }
}

// A resize lays the browser out again and leaves what it said and what the
// user chose: after a refused LOAD, at every new window size (the browser a
// narrow column with the message beside it, or wide with the message in a
// band under the list), the same message is up, the refused preset's row is
// still selected, in view and drawn lighter than the others, and LOAD, SAVE
// and DELETE stay enabled.
TEST_F(PresetModalTest, ALoadErrorAndTheSelectionOutliveAResize) {
  for (const char* name : {"nine", "ten", "eleven", "twelve"}) addUserPreset(name);
  addUserPreset("x broken", "bad bytes");
  resizeWindow(1100, 600);
  browser->show();
  tapOption(1);
  const Names names = listed();
  const int broken = int(std::find(names.begin(), names.end(), "x broken") - names.begin());
  ASSERT_EQ(broken, 6) << "the damaged preset lies low in the list";
  tapRow(broken);
  {
    LogCapture quiet;
    tap(browser->loadButton);
  }
  const std::string told = "\"x broken\" could not be loaded: its file is damaged (" + userFile("x broken") + ")";
  ASSERT_EQ(browser->message, told);
  ASSERT_TRUE(browser->visible);

  struct Shape {
    int w, h;
    bool beside;  // the message beside the browser, else under the list
  };
  const glm::vec4 pink = global.highlightColor;
  for (const Shape shape : {Shape{800, 450, false}, Shape{1500, 500, true}, Shape{600, 900, false},
                            Shape{1280, 400, true}, Shape{1100, 600, false}}) {
    SCOPED_TRACE(std::to_string(shape.w) + "x" + std::to_string(shape.h));
    resizeWindow(shape.w, shape.h);
    EXPECT_TRUE(browser->visible);
    EXPECT_EQ(browser->message, told);
    EXPECT_EQ(browser->selector->selected, 1);
    EXPECT_EQ(browser->list->selectedIndex, broken);
    ASSERT_NE(browser->list->getSelectedItem(), nullptr);
    EXPECT_EQ(browser->list->getSelectedItem()->text, "x broken");
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true, true}));
    const Rectf& box = browser->messageRect();
    ASSERT_FALSE(browser->messageLines().empty());
    EXPECT_EQ(box.x >= browser->x + browser->width, shape.beside) << box.x;

    for (int i = 0; i < 12; ++i) app.root->_update();
    g.clear(glm::vec4(0, 0, 0, 1));
    app.root->_draw();
    auto& px = pixels();
    // The message box: pink inside its straight foot, below the text.
    EXPECT_TRUE(testsupport::nearColour(px.at(int(box.x + global.cornerRadius + 4), int(box.y + box.height - 4)),
                                        testsupport::rgba(pink.r, pink.g, pink.b), 14));
    // The selected row, whole inside the list's visible part, lighter than
    // the row above it.
    const ScrollingList& list = *browser->list;
    const float listTop = browser->y + list.y, listFoot = listTop + list.height;
    const Rectf row = rowOnSurface("x broken");
    EXPECT_GE(row.y, listTop - 0.5f);
    EXPECT_LE(row.y + row.height, listFoot + 0.5f);
    const int rx = int(row.x + row.width - 10);
    const testsupport::Rgba chosen = px.at(rx, int(row.y + row.height / 2));
    EXPECT_TRUE(testsupport::nearColour(chosen, testsupport::rgba(0.4f, 0.4f, 0.4f), 3));
    const Rectf above = rowOnSurface("twelve");
    if (above.y + above.height / 2 > listTop) {
      EXPECT_TRUE(testsupport::nearColour(px.at(rx, int(above.y + above.height / 2)),
                                          testsupport::rgba(0.1f, 0.1f, 0.1f), 3));
    }
  }
  // The next action still clears the message.
  const Rectf row = rowOnSurface("x broken");
  tapAt(row.x + 40, row.y + row.height / 2);
  EXPECT_EQ(browser->list->selectedIndex, broken);
  EXPECT_EQ(browser->message, "");
}

// In a tall window the message takes a band under the list. A refused LOAD
// of the last row, with the list scrolled to its end, scrolls the list on so
// that the row shows whole above the band, still drawn selected.
TEST_F(PresetModalTest, ALoadErrorOnTheLastRowKeepsItInViewAboveTheBand) {
  for (int i = 10; i < 30; ++i) addUserPreset("more " + std::to_string(i));
  addUserPreset("zz broken", "bad bytes");
  resizeWindow(450, 900);
  browser->show();
  tapOption(1);
  ScrollingList& list = *browser->list;
  ASSERT_EQ(list.items.back()->text, "zz broken");
  ASSERT_GT(list.content->height, list.height + 2 * list.itemHeight);
  list.content->y = list.height - list.content->height;  // scrolled to its end
  const int last = int(list.items.size()) - 1;
  tapRow(last);
  ASSERT_EQ(list.selectedIndex, last);
  {
    LogCapture quiet;
    tap(browser->loadButton);
  }
  ASSERT_EQ(browser->message, "\"zz broken\" could not be loaded: its file is damaged (" + userFile("zz broken") + ")");

  for (int i = 0; i < 12; ++i) app.root->_update();
  g.clear(glm::vec4(0, 0, 0, 1));
  app.root->_draw();
  auto& px = pixels("preset-modal-tall-message");
  const Rectf& box = browser->messageRect();
  EXPECT_NEAR(box.x, browser->x, 1e-3) << "a band under the list";
  const glm::vec4 pink = global.highlightColor;
  EXPECT_TRUE(testsupport::nearColour(px.at(int(box.x + global.cornerRadius + 4), int(box.y + box.height - 4)),
                                      testsupport::rgba(pink.r, pink.g, pink.b), 14));
  const Rectf row = rowOnSurface("zz broken");
  EXPECT_GE(row.y, browser->y + list.y - 0.5f);
  EXPECT_LE(row.y + row.height, box.y + 0.5f);
  // Drawn selected, at its middle and just above its foot.
  for (const float down : {0.5f, 0.9f}) {
    EXPECT_TRUE(testsupport::nearColour(px.at(int(row.x + row.width - 10), int(row.y + down * row.height)),
                                        testsupport::rgba(0.4f, 0.4f, 0.4f), 3))
        << down;
  }

  // Scrolled back to the top, the list stays there when the message goes
  // (NEW clears it).
  list.content->y = 0;
  tap(browser->newButton);
  EXPECT_EQ(browser->message, "");
  EXPECT_EQ(list.content->y, 0);
}

// The list keeps the rows it was scrolled past through a resize, though the
// rows' height follows the window.
TEST_F(PresetModalTest, AResizeKeepsTheRowsScrolledPast) {
  for (int i = 10; i < 40; ++i) addUserPreset("more " + std::to_string(i));
  resizeWindow(1000, 1000);
  browser->show();
  tapOption(1);
  ScrollingList& list = *browser->list;
  ASSERT_GT(list.content->height, list.height + 10 * list.itemHeight);
  const float start = list.itemHeight;
  list.content->y = -5 * list.itemHeight;  // where a drag left it
  for (const glm::ivec2 size : {glm::ivec2(1600, 900), glm::ivec2(700, 1100), glm::ivec2(1000, 1000)}) {
    resizeWindow(size.x, size.y);
    EXPECT_NEAR(-list.content->y / list.itemHeight, 5, 1e-3) << size.x << "x" << size.y;
  }
  resizeWindow(1600, 900);
  EXPECT_NE(list.itemHeight, start);
}
