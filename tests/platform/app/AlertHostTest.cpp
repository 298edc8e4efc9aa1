/*
 * Tests for the shared alert host, driven through a scripted window system. Alerts are presented,
 * then key presses, typed text, taps and touch events are fed to handleEvent or tap. The tests
 * check which action handler ran, what the window title and text-input flag show, and whether the
 * host consumed each event. The host is one process-wide instance, so the fixture attaches the
 * scripted system before each test and, after it, clears the host's alerts and detaches the system
 * so nothing carries into the next test.
 */
#include "platform/app/AlertHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/app/ScriptedWindowSystem.h"

namespace {

// Key codes put in the first field of Key; the tests rely on the host treating them as Return,
// Escape and Backspace.
constexpr int kReturn = 40;
constexpr int kEscape = 41;
constexpr int kBackspace = 42;

// Only the code is set: both character strings are empty and there are no modifiers, so the host
// must act on the code alone.
PlatformEvent keyDown(int code) {
  PlatformEvent e;
  e.type = PlatformEvent::Type::KeyDown;
  e.press.key = Key{code, "", "", 0};
  return e;
}

// The text is raw UTF-8 bytes that the host appends to the focused text field.
PlatformEvent typed(const std::string& text) {
  PlatformEvent e;
  e.type = PlatformEvent::Type::TextInput;
  e.text = text;
  return e;
}

class AlertHostTest : public ::testing::Test {
 protected:
  void SetUp() override { host.setWindowSystem(&system); }
  void TearDown() override {
    host.clear();
    host.setWindowSystem(nullptr);
  }

  // Ok is the default action and records the field's final text, so edits can be checked; Cancel
  // is the cancel action; the single field starts as "preset".
  std::shared_ptr<AlertController> textAlert() {
    auto alert = std::make_shared<AlertController>("Save", "Name?");
    alert->addAction({"Ok", AlertController::Style::Default,
                      [this](const AlertController& a) { answers.push_back("Ok:" + a.textFields()[0]); }});
    alert->addAction({"Cancel", AlertController::Style::Cancel,
                      [this](const AlertController&) { answers.push_back("Cancel"); }});
    alert->addTextField("preset");
    return alert;
  }

  AlertHost& host = AlertHost::shared();
  ScriptedWindowSystem system;
  std::vector<std::string> answers;
};

}  // namespace

TEST_F(AlertHostTest, TypingEditsTheFieldAndReturnPicksTheDefaultButton) {
  host.present(textAlert());
  EXPECT_TRUE(system.textInput);
  EXPECT_NE(system.title.find("Save: Name? [preset_]"), std::string::npos) << system.title;
  // Trace: backspace turns "preset" into "prese", é is appended, one backspace removes both of its
  // bytes, and "s 2" gives "preses 2", the text Ok reports.
  EXPECT_TRUE(host.handleEvent(keyDown(kBackspace)));
  EXPECT_TRUE(host.handleEvent(typed("\xC3\xA9")));  // é: two bytes
  EXPECT_TRUE(host.handleEvent(keyDown(kBackspace)));  // removes the whole character
  EXPECT_TRUE(host.handleEvent(typed("s 2")));
  EXPECT_TRUE(answers.empty());
  EXPECT_TRUE(host.handleEvent(keyDown(kReturn)));
  EXPECT_EQ(answers, std::vector<std::string>{"Ok:preses 2"});
  EXPECT_FALSE(host.isShowing());
  EXPECT_FALSE(system.textInput);
  EXPECT_EQ(system.title, "Tarvo FX");
}

TEST_F(AlertHostTest, EscapePicksCancelAndAlertsComeOneAtATime) {
  host.present(textAlert());
  auto confirm = std::make_shared<AlertController>("Delete", "Sure?");
  confirm->addAction({"Ok", AlertController::Style::Default, [this](const AlertController&) { answers.push_back("Yes"); }});
  host.present(confirm);
  // The second alert waits in the queue until the first is answered.
  EXPECT_EQ(host.current()->title(), "Save");
  host.handleEvent(keyDown(kEscape));
  EXPECT_EQ(answers, std::vector<std::string>{"Cancel"});
  ASSERT_EQ(host.current(), confirm.get());
  EXPECT_FALSE(system.textInput);
  host.handleEvent(keyDown(kEscape));  // no cancel button: falls back to the other
  EXPECT_EQ(answers, (std::vector<std::string>{"Cancel", "Yes"}));
  EXPECT_FALSE(host.handleEvent(keyDown(kReturn)));  // nothing up: not consumed
}

TEST_F(AlertHostTest, BeginningsAreSwallowedButEndsAndLifeCyclePassWhileUp) {
  host.present(textAlert());
  PlatformEvent e;
  e.type = PlatformEvent::Type::TouchesBegan;
  EXPECT_TRUE(host.handleEvent(e));
  e.type = PlatformEvent::Type::Scrolled;
  EXPECT_TRUE(host.handleEvent(e));
  e.type = PlatformEvent::Type::TouchesEnded;
  EXPECT_FALSE(host.handleEvent(e));
  e.type = PlatformEvent::Type::Background;
  EXPECT_FALSE(host.handleEvent(e));
  // Index 5 matches no action and is refused; index 1 is Cancel, the second action added.
  EXPECT_FALSE(host.tap(5));
  EXPECT_TRUE(host.tap(1));
  EXPECT_EQ(answers, std::vector<std::string>{"Cancel"});
}

TEST_F(AlertHostTest, AHandlerMayPresentTheNextAlert) {
  auto first = std::make_shared<AlertController>("A", "");
  first->addAction({"Ok", AlertController::Style::Default, [this](const AlertController&) {
                      auto next = std::make_shared<AlertController>("B", "");
                      next->addAction({"Ok", AlertController::Style::Default, {}});
                      host.present(next);
                    }});
  host.present(first);
  // Ok's handler presents B while A is still being answered; the host must end up showing B rather
  // than dropping it.
  EXPECT_TRUE(host.tap(0));
  ASSERT_TRUE(host.isShowing());
  EXPECT_EQ(host.current()->title(), "B");
  EXPECT_TRUE(host.tap(0));  // an empty handler is allowed here
}

namespace {
PlatformEvent touch(PlatformEvent::Type type, std::uint64_t identity, double x, double y) {
  PlatformEvent e;
  e.type = type;
  e.touches.push_back({identity, {x, y}});
  return e;
}
}  // namespace

// The view reports where it drew the buttons; a touch that begins and ends
// on one button picks it once, and anything else picks nothing.
TEST_F(AlertHostTest, AClickOnADrawnButtonPicksItOnce) {
  using Type = PlatformEvent::Type;
  host.present(textAlert());
  // Frames in points: Ok spans x 10 to 90, Cancel x 100 to 180, both y 100 to 130, so (120, 110)
  // is on Cancel.
  host.setButtonFrames({{10, 100, 80, 30}, {100, 100, 80, 30}});
  // Outside the buttons; then begun on Ok and ended on Cancel: nothing.
  EXPECT_TRUE(host.handleEvent(touch(Type::TouchesBegan, 1, 5, 5)));
  EXPECT_FALSE(host.handleEvent(touch(Type::TouchesEnded, 1, 5, 5)));
  EXPECT_TRUE(host.handleEvent(touch(Type::TouchesBegan, 1, 20, 110)));
  // pressedButton gives the index of the button where the touch began; after the touch moves onto
  // Cancel and ends, it is -1 and nothing was picked.
  EXPECT_EQ(host.pressedButton(), 0);
  EXPECT_TRUE(host.handleEvent(touch(Type::TouchesMoved, 1, 120, 110)));
  host.handleEvent(touch(Type::TouchesEnded, 1, 120, 110));
  EXPECT_EQ(host.pressedButton(), -1);
  // Cancelled: nothing.
  host.handleEvent(touch(Type::TouchesBegan, 1, 120, 110));
  host.handleEvent(touch(Type::TouchesCancelled, 1, 120, 110));
  EXPECT_TRUE(answers.empty());
  EXPECT_TRUE(host.isShowing());
  // Begun and ended on Cancel.
  host.handleEvent(touch(Type::TouchesBegan, 1, 120, 110));
  host.handleEvent(touch(Type::TouchesEnded, 1, 121, 111));
  EXPECT_EQ(answers, std::vector<std::string>{"Cancel"});
  EXPECT_FALSE(host.isShowing());
  // Answering clears the frames, so a later touch cannot hit a button that is no longer drawn.
  EXPECT_TRUE(host.buttonFrames().empty());
  // The same touch's end again answers nothing more.
  host.handleEvent(touch(Type::TouchesEnded, 1, 121, 111));
  EXPECT_EQ(answers.size(), 1u);
}
