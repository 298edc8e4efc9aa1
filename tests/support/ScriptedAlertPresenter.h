#pragma once

// A view controller stand-in for tests: keeps the alerts an app presents and
// lets the test answer them as a user would. Header-only, so that only the
// programs that show dialogs pull in the UI headers.

#include <stdexcept>
#include <string>
#include <vector>

#include "framework/ui/AlertPresenter.h"

namespace testsupport {

class ScriptedAlertPresenter : public AlertPresenter {
 public:
  void presentAlert(Alert alert) override { shown.push_back(std::move(alert)); }

  // Answers the oldest alert still up: types `typed` into its text field (if
  // it has one) and taps the action titled `title`; the alert goes away.
  void tap(const std::string& title, const std::string* typed = nullptr) {
    if (shown.empty()) throw std::logic_error("no alert is up");
    Alert alert = std::move(shown.front());
    shown.erase(shown.begin());
    if (typed != nullptr) alert.fieldText = *typed;
    for (const Action& action : alert.actions) {
      if (action.title == title) {
        action.handler(alert.hasTextField ? alert.fieldText : std::string());
        return;
      }
    }
    throw std::logic_error("no action titled " + title);
  }
  void tapTyping(const std::string& title, const std::string& typed) { tap(title, &typed); }

  std::vector<Alert> shown;  // alerts still up, oldest first
};

}  // namespace testsupport
