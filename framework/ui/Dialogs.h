#pragma once

#include <functional>
#include <string>

class App;

// Modal system dialogs of one app, shown on the app's view controller and
// answering later, on the main thread, through copies of the callbacks. With
// no view controller in the app nothing is shown and no callback ever runs.
// Every callback must be set: an empty one throws std::bad_function_call
// when its button is tapped.
class Dialogs {
 public:
  explicit Dialogs(App* app) : app(app) {}

  // Text entry with "Ok" and "Cancel": Ok answers (typed text, true), Cancel
  // ("", false). The text is neither trimmed nor checked.
  void textbox(std::string title, std::string message, std::string defaultText,
               std::function<void(std::string, bool)> callback) const;
  // "Ok" calls onOk, "Cancel" calls onCancel; never both.
  void confirm(std::string title, std::string message, std::function<void()> onOk,
               std::function<void()> onCancel) const;

  App* app;  // not owned
};
