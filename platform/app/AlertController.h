#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A modal alert: title, message, buttons and optional text fields. Shown by
// the alert host; when the user picks a button the alert goes away and that
// button's handler runs with the alert (so it can read its text fields).
class AlertController {
 public:
  enum class Style { Default, Cancel };
  struct Action {
    std::string title;
    Style style = Style::Default;
    std::function<void(const AlertController&)> handler;
  };

  AlertController(std::string title, std::string message)
      : title_(std::move(title)), message_(std::move(message)) {}

  void addAction(Action action) { actions_.push_back(std::move(action)); }
  void addTextField(std::string text) { textFields_.push_back(std::move(text)); }

  const std::string& title() const { return title_; }
  const std::string& message() const { return message_; }
  const std::vector<Action>& actions() const { return actions_; }
  const std::vector<std::string>& textFields() const { return textFields_; }
  std::vector<std::string>& textFields() { return textFields_; }

  // Index of the first action of the style; -1 when there is none.
  int firstAction(Style style) const;

 private:
  std::string title_;
  std::string message_;
  std::vector<Action> actions_;
  std::vector<std::string> textFields_;
};
