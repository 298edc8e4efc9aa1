/*
 * Checks the textbox and confirm dialogs through a ScriptedAlertPresenter installed as the app's
 * view controller, which records each alert shown and lets the test tap a button, optionally after
 * typing into the field. Callbacks run only when a button is tapped, once per tap, and without a
 * view controller nothing is shown or called.
 */
#include "framework/ui/Dialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "support/ScriptedAlertPresenter.h"
#include "framework/graphics/Graphics.h"
#include "framework/ui/App.h"

namespace {

class DialogsTest : public ::testing::Test {
 protected:
  // Set in the constructor body, after every member exists, so the app points at a fully built
  // presenter.
  DialogsTest() { app.viewController = &presenter; }

  Graphics g;
  App app{g};
  testsupport::ScriptedAlertPresenter presenter;
};

// Collects a textbox reply; calls shows how many times the callback ran.
struct Answer {
  std::string text;
  bool ok = false;
  int calls = 0;
};

}  // namespace

TEST_F(DialogsTest, TextboxShowsOkAndCancelAndAField) {
  app.dialogs.textbox("Save preset", "Name?", "My preset", [](std::string, bool) {});
  ASSERT_EQ(presenter.shown.size(), 1u);
  const auto& alert = presenter.shown[0];
  EXPECT_EQ(alert.title, "Save preset");
  EXPECT_EQ(alert.message, "Name?");
  EXPECT_TRUE(alert.hasTextField);
  EXPECT_EQ(alert.fieldText, "My preset");
  ASSERT_EQ(alert.actions.size(), 2u);
  EXPECT_EQ(alert.actions[0].title, "Ok");
  EXPECT_EQ(alert.actions[0].style, AlertPresenter::ActionStyle::Default);
  EXPECT_EQ(alert.actions[1].title, "Cancel");
  EXPECT_EQ(alert.actions[1].style, AlertPresenter::ActionStyle::Cancel);
}

TEST_F(DialogsTest, TextboxAnswersWhatWasTypedOrNothingOnCancel) {
  // An empty typed value means tapping without typing, so Ok returns the field's default text.
  struct Case {
    const char* button;
    std::optional<std::string> typed;
    std::string text;
    bool ok;
  } cases[] = {
      {"Ok", std::nullopt, "Default", true},      // untouched field
      {"Ok", std::string("  Mine "), "  Mine ", true},  // not trimmed
      {"Ok", std::string(""), "", true},          // cleared field
      {"Cancel", std::string("typed"), "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    Answer answer;
    app.dialogs.textbox("t", "m", "Default", [&answer](std::string text, bool ok) {
      answer.text = text;
      answer.ok = ok;
      ++answer.calls;
    });
    EXPECT_EQ(answer.calls, 0);  // nothing until a button is tapped
    if (c.typed) {
      presenter.tapTyping(c.button, *c.typed);
    } else {
      presenter.tap(c.button);
    }
    EXPECT_EQ(answer.calls, 1);
    EXPECT_EQ(answer.text, c.text);
    EXPECT_EQ(answer.ok, c.ok);
  }
}

TEST_F(DialogsTest, ConfirmCallsExactlyOneCallbackAfterTheTap) {
  for (const char* button : {"Ok", "Cancel"}) {
    int ok = 0, cancel = 0;
    app.dialogs.confirm("Delete?", "Really", [&ok] { ++ok; }, [&cancel] { ++cancel; });
    // Still one alert on the second pass: the tap on the first pass took that alert off the shown
    // list.
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_FALSE(presenter.shown[0].hasTextField);
    EXPECT_EQ(presenter.shown[0].actions[0].title, "Ok");
    EXPECT_EQ(presenter.shown[0].actions[1].title, "Cancel");
    EXPECT_EQ(ok + cancel, 0);
    presenter.tap(button);
    EXPECT_EQ(ok, std::string(button) == "Ok" ? 1 : 0);
    EXPECT_EQ(cancel, std::string(button) == "Cancel" ? 1 : 0);
  }
}

TEST_F(DialogsTest, WithoutAViewControllerNothingIsShownOrAnswered) {
  app.viewController = nullptr;
  int calls = 0;
  app.dialogs.textbox("t", "m", "d", [&calls](std::string, bool) { ++calls; });
  // Both dialogs are dropped whole, so neither callback runs, not even the cancel one.
  app.dialogs.confirm("t", "m", [&calls] { ++calls; }, [&calls] { ++calls; });
  EXPECT_TRUE(presenter.shown.empty());
  EXPECT_EQ(calls, 0);
}

TEST_F(DialogsTest, CallbacksAreCopiesThatOutliveTheCaller) {
  // The answer comes between frames, long after the calling scope ended.
  Answer answer;
  {
    // A local std::function destroyed before the tap, so Dialogs has to keep its own copy.
    std::function<void(std::string, bool)> callback = [&answer](std::string text, bool ok) {
      answer.text = text;
      answer.ok = ok;
    };
    app.dialogs.textbox("t", "m", "kept", callback);
  }
  presenter.tap("Ok");
  // Ok with the field untouched returns the default text.
  EXPECT_EQ(answer.text, "kept");
  EXPECT_TRUE(answer.ok);
}
