#pragma once

#include <functional>
#include <string>
#include <vector>

// What the framework needs from the platform view controller that shows an
// app: presenting a modal alert with buttons and an optional text field. The
// host's view controller implements it; the app's dialogs present on it.
class AlertPresenter {
 public:
  enum class ActionStyle { Default, Cancel };

  struct Action {
    std::string title;
    ActionStyle style = ActionStyle::Default;
    // Called with the text field's contents (empty without a field).
    std::function<void(const std::string& fieldText)> handler;
  };

  struct Alert {
    std::string title;
    std::string message;
    std::vector<Action> actions;
    bool hasTextField = false;
    std::string fieldText;  // initial text of the field
  };

  virtual ~AlertPresenter() = default;

  // Main thread. Shows the alert and returns at once. When the user taps an
  // action the alert goes away and that action's handler runs, on the main
  // thread, between frames; exactly one handler runs per alert.
  virtual void presentAlert(Alert alert) = 0;
};
