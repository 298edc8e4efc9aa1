/*
 * Turns each request into an AlertPresenter::Alert with a default Ok and a cancel-style Cancel
 * action, then hands it to the app's view controller. Each handler captures a copy of the caller's
 * callback and adapts the field text to that callback's signature.
 */
#include "framework/ui/Dialogs.h"

#include <utility>

#include "framework/ui/AlertPresenter.h"
#include "framework/ui/App.h"

void Dialogs::textbox(std::string title, std::string message, std::string defaultText,
                      std::function<void(std::string, bool)> callback) const {
  AlertPresenter::Alert alert;
  alert.title = std::move(title);
  alert.message = std::move(message);
  alert.actions.push_back({"Ok", AlertPresenter::ActionStyle::Default,
                           [callback](const std::string& text) { callback(text, true); }});
  // Cancel answers an empty string whatever was typed.
  alert.actions.push_back({"Cancel", AlertPresenter::ActionStyle::Cancel,
                           [callback](const std::string&) { callback("", false); }});
  alert.hasTextField = true;
  alert.fieldText = std::move(defaultText);
  // With no app or no view controller the alert is dropped here, and its callbacks are destroyed
  // without being called.
  if (app != nullptr && app->viewController != nullptr) app->viewController->presentAlert(std::move(alert));
}

void Dialogs::confirm(std::string title, std::string message, std::function<void()> onOk,
                      std::function<void()> onCancel) const {
  AlertPresenter::Alert alert;
  alert.title = std::move(title);
  alert.message = std::move(message);
  alert.actions.push_back(
      {"Ok", AlertPresenter::ActionStyle::Default, [onOk](const std::string&) { onOk(); }});
  alert.actions.push_back(
      {"Cancel", AlertPresenter::ActionStyle::Cancel, [onCancel](const std::string&) { onCancel(); }});
  if (app != nullptr && app->viewController != nullptr) app->viewController->presentAlert(std::move(alert));
}
