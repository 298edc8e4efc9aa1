// The plug-in's editor answers its own dialogs: the preset browser's NEW
// asks for a name that is typed on the keyboard, OK (by mouse or Return)
// saves it, Escape cancels, and nothing beneath a dialog takes a click. The
// browser's list scrolls with the mouse wheel and keeps what it told.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "EditorUiTest.h"
#include "support/ScopedLocale.h"
#include "editor/browser/PresetModal.h"
#include "editor/widgets/GridSegmented.h"
#include "editor/widgets/PresetsSection.h"
#include "editor/widgets/Segmented.h"
#include "editor/widgets/TFXButton.h"
#include "framework/ui/ScrollingList.h"
#include "framework/core/Plugin.h"
#include "framework/core/PresetManager.h"
#include "platform/app/AlertController.h"
#include "platform/app/AlertHost.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSceneParameter = 18;

class Lv2UiDialogTest : public testsupport::EditorUiTest {
 protected:
  // Opens the preset browser and presses NEW: the name dialog is up.
  void openNewPresetDialog(Lv2EditorUI& ui) {
    drawFrames(ui, 2);
    TarvoFXApp& editor = editorOf(ui);
    click(ui, *editor.presetsSection);
    ASSERT_NE(editor.presetModal, nullptr) << "the preset browser did not open";
    drawFrames(ui, 20);
    click(ui, *editor.presetModal->newButton);
    ASSERT_TRUE(ui.alerts().isShowing()) << "NEW showed no dialog";
    ASSERT_FALSE(ui.alerts().current()->textFields().empty());
    drawFrames(ui, 2);  // drawn: its buttons have their places
    ASSERT_EQ(ui.alerts().buttonFrames().size(), 2u);
  }

  std::string presetFile(const std::string& name) {
    return unit->getPlugin()->getPresetManager()->getUserPresetDir() + "/" + name + ".tarvofxpreset";
  }

  // The centre of scene cell `scene` of the editor's scene selector, in the window.
  std::pair<int, int> sceneCell(Lv2EditorUI& ui, int scene) {
    GridSegmented& grid = *editorOf(ui).sceneSelector;
    const Rectf r = grid.getAbsoluteRect(grid);
    const int row = scene / grid.columns, column = scene % grid.columns;
    return {static_cast<int>(r.x + (column + 0.5f) * r.width / grid.columns),
            static_cast<int>(r.y + (row + 0.5f) * r.height / grid.rows)};
  }
};

enum class Answer { OkByMouse, Return, Escape, CancelByMouse };

TEST_F(Lv2UiDialogTest, NewTakesATypedNameAndOkSavesThePreset) {
  for (const Answer answer : {Answer::OkByMouse, Answer::Return, Answer::Escape, Answer::CancelByMouse}) {
    const std::string name = "mine" + std::to_string(static_cast<int>(answer));
    SCOPED_TRACE(name);
    Lv2EditorUI& ui = open(makeHostWindow(1100, 700));
    openNewPresetDialog(ui);
    if (HasFatalFailure()) return;
    // A typo and its correction, through the window's keys.
    type(ui.window(), name + "x");
    key(ui.window(), "BackSpace");
    drawFrames(ui, 2);
    ASSERT_TRUE(ui.alerts().isShowing());
    EXPECT_EQ(ui.alerts().current()->textFields()[0], name);

    const Rect ok = ui.alerts().buttonFrames()[0], cancel = ui.alerts().buttonFrames()[1];
    switch (answer) {
      case Answer::OkByMouse:
        clickAt(ui, static_cast<int>(ok.x + ok.width / 2), static_cast<int>(ok.y + ok.height / 2));
        break;
      case Answer::CancelByMouse:
        clickAt(ui, static_cast<int>(cancel.x + cancel.width / 2), static_cast<int>(cancel.y + cancel.height / 2));
        break;
      case Answer::Return:
        key(ui.window(), "Return");
        drawFrames(ui, 1);
        break;
      case Answer::Escape:
        key(ui.window(), "Escape");
        drawFrames(ui, 1);
        break;
    }
    EXPECT_FALSE(ui.alerts().isShowing());
    const bool saves = answer == Answer::OkByMouse || answer == Answer::Return;
    EXPECT_EQ(fs::exists(presetFile(name)), saves);
    testsupport::LogCapture quiet;
    uis.clear();
  }
  EXPECT_FALSE(AlertHost::shared().isShowing()) << "the editor's dialogs are its own";
}

// In a host that set a UTF-8 locale (as GTK and Qt hosts do), letters beyond
// ASCII typed into NEW's name reach the file name as UTF-8, each once.
TEST_F(Lv2UiDialogTest, ANameTypedInAUtf8LocaleKeepsItsLetters) {
  testsupport::ScopedLocale locale("C.UTF-8");
  ASSERT_TRUE(locale.active()) << "the system has no C.UTF-8 locale";
  addKeysyms({"eacute", "Cyrillic_a", "EuroSign"});
  ASSERT_FALSE(HasFatalFailure());
  Lv2EditorUI& ui = open(makeHostWindow(1100, 700));
  openNewPresetDialog(ui);
  if (HasFatalFailure()) return;
  type(ui.window(), "ab");
  key(ui.window(), "eacute");
  key(ui.window(), "Cyrillic_a");
  type(ui.window(), "c");
  key(ui.window(), "EuroSign");
  drawFrames(ui, 2);
  const std::string name = "ab\xC3\xA9\xD0\xB0" "c\xE2\x82\xAC";  // abéаc€
  ASSERT_TRUE(ui.alerts().isShowing());
  EXPECT_EQ(ui.alerts().current()->textFields()[0], name);
  key(ui.window(), "Return");
  drawFrames(ui, 1);
  EXPECT_FALSE(ui.alerts().isShowing());
  EXPECT_TRUE(fs::exists(presetFile(name)));
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(fs::path(presetFile(name)).parent_path()))
    files.push_back(entry.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{name + ".tarvofxpreset"});
  testsupport::LogCapture quiet;
  uis.clear();
}

// A preset saved with NEW, selected in the user list, is deleted once its
// question is answered Ok.
TEST_F(Lv2UiDialogTest, NewThenDeleteComplete) {
  Lv2EditorUI& ui = open();
  openNewPresetDialog(ui);
  if (HasFatalFailure()) return;
  TarvoFXApp& editor = editorOf(ui);
  PresetModal& browser = *editor.presetModal;
  type(ui.window(), "keeper");
  key(ui.window(), "Return");
  drawFrames(ui, 2);
  ASSERT_TRUE(fs::exists(presetFile("keeper")));
  EXPECT_FALSE(ui.alerts().isShowing());

  // The browser opens on the user list, with the new preset its only row.
  click(ui, *editor.presetsSection);
  drawFrames(ui, 20);
  ASSERT_EQ(browser.selector->selected, 1);
  const Rectf list = browser.list->getAbsoluteRect(*browser.list);
  clickAt(ui, static_cast<int>(list.x + list.width / 2), static_cast<int>(list.y + browser.list->itemHeight / 2));
  ASSERT_EQ(browser.list->selectedIndex, 0);
  drawFrames(ui, 2);
  click(ui, *browser.deleteButton);
  ASSERT_TRUE(ui.alerts().isShowing()) << "DELETE asks first";
  EXPECT_TRUE(ui.alerts().current()->textFields().empty());
  EXPECT_TRUE(fs::exists(presetFile("keeper")));
  key(ui.window(), "Return");
  drawFrames(ui, 1);
  EXPECT_FALSE(ui.alerts().isShowing());
  EXPECT_FALSE(fs::exists(presetFile("keeper")));
}

TEST_F(Lv2UiDialogTest, AClickBeneathADialogDoesNothing) {
  Lv2EditorUI& ui = open();
  openNewPresetDialog(ui);
  if (HasFatalFailure()) return;
  const auto [x, y] = sceneCell(ui, 1);
  clickAt(ui, x, y);
  EXPECT_TRUE(ui.alerts().isShowing());
  EXPECT_EQ(editorOf(ui).sceneSelector->selected, 0);
  EXPECT_EQ(unit->getPlugin()->params[kSceneParameter]->value.load(), 0.0f);

  // Answered, the dialog goes; the browser is closed and the same click
  // selects scene B.
  key(ui.window(), "Escape");
  drawFrames(ui, 1);
  ASSERT_FALSE(ui.alerts().isShowing());
  TarvoFXApp& editor = editorOf(ui);
  editor.presetModal->close();
  drawFrames(ui, 20);
  clickAt(ui, x, y);
  EXPECT_EQ(editorOf(ui).sceneSelector->selected, 1);
}

// The wheel over a long user list scrolls it both ways, as in the app, and
// leaves the selected preset and the message its refused LOAD gave.
TEST_F(Lv2UiDialogTest, TheWheelScrollsThePresetListAndKeepsTheSelectionAndTheMessage) {
  {
    testsupport::LogCapture quiet;
    PresetManager& store = *unit->getPlugin()->getPresetManager();
    for (int i = 10; i < 40; ++i) ASSERT_TRUE(store.savePreset("Preset " + std::to_string(i)));
    std::ofstream(presetFile("Preset 11")) << "bad bytes";
  }
  Lv2EditorUI& ui = open(makeHostWindow(800, 500));
  drawFrames(ui, 2);
  TarvoFXApp& editor = editorOf(ui);
  click(ui, *editor.presetsSection);
  ASSERT_NE(editor.presetModal, nullptr);
  PresetModal& browser = *editor.presetModal;
  drawFrames(ui, 20);
  const Rectf selector = browser.selector->getAbsoluteRect(*browser.selector);
  clickAt(ui, static_cast<int>(selector.x + selector.width * 0.75f), static_cast<int>(selector.y + selector.height / 2));
  ASSERT_EQ(browser.selector->selected, 1);
  ScrollingList& list = *browser.list;
  const Rectf box = list.getAbsoluteRect(list);
  const int x = static_cast<int>(box.x + box.width / 2);
  clickAt(ui, x, static_cast<int>(box.y + 1.5f * list.itemHeight));
  ASSERT_NE(list.getSelectedItem(), nullptr);
  ASSERT_EQ(list.getSelectedItem()->text, "Preset 11");
  click(ui, *browser.loadButton);
  const std::string told = browser.message;
  ASSERT_NE(told.find("could not be loaded"), std::string::npos) << told;
  ASSERT_GT(list.content->height, list.height + 4 * list.itemHeight);

  const auto turn = [&](unsigned button, int notches) {
    const Rectf shown = list.getAbsoluteRect(list);
    for (int i = 0; i < notches; ++i)
      clickButton(ui.window(), button, x, static_cast<int>(shown.y + shown.height / 2));
    // Under way once the notches arrived, then at rest (within a pixel).
    bool moved = false;
    ASSERT_TRUE(idleUntil([&] { return ui.idle(); }, [&] {
      moved = moved || std::abs(list.velocity) >= 0.1f;
      return moved && std::abs(list.velocity) < 0.1f;
    })) << "the list did not glide to rest";
  };
  // 5 turns towards the user (the list's end), 4 away, as in the app: the
  // content moves up, then back down.
  float before = list.content->y;
  for (const unsigned button : {5u, 4u}) {
    SCOPED_TRACE(button);
    turn(button, 3);
    if (HasFatalFailure()) return;
    if (button == 5) {
      EXPECT_LT(list.content->y, before - list.itemHeight / 2);
    } else {
      EXPECT_GT(list.content->y, before + list.itemHeight / 2);
    }
    before = list.content->y;
    EXPECT_EQ(browser.message, told);
    ASSERT_NE(list.getSelectedItem(), nullptr);
    EXPECT_EQ(list.getSelectedItem()->text, "Preset 11");
    EXPECT_TRUE(browser.loadButton->enabled);
  }
}

TEST_F(Lv2UiDialogTest, EachEditorAnswersItsOwnDialogAndClosesItWithIt) {
  Lv2EditorUI& a = open(makeHostWindow(1100, 330, 0, 0));
  Lv2EditorUI& b = open(makeHostWindow(1100, 330, 0, 360));
  openNewPresetDialog(a);
  if (HasFatalFailure()) return;
  drawFrames(b, 2);
  EXPECT_TRUE(a.alerts().isShowing());
  EXPECT_FALSE(b.alerts().isShowing());
  EXPECT_FALSE(AlertHost::shared().isShowing());
  // Keys typed in the second editor's window do not reach the first's dialog.
  type(b.window(), "zz");
  drawFrames(b, 1);
  drawFrames(a, 1);
  EXPECT_EQ(a.alerts().current()->textFields()[0], "");

  // The first closes with its dialog up: nothing is saved, and the second
  // opens and answers a dialog of its own.
  type(a.window(), "gone");
  drawFrames(a, 1);
  {
    testsupport::LogCapture quiet;
    uis.erase(uis.begin());
  }
  EXPECT_FALSE(fs::exists(presetFile("gone")));
  openNewPresetDialog(b);
  if (HasFatalFailure()) return;
  type(b.window(), "kept");
  key(b.window(), "Return");
  drawFrames(b, 1);
  EXPECT_TRUE(fs::exists(presetFile("kept")));
}

}  // namespace
