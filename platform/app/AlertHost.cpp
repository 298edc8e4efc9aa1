/*
 * Keeps a queue of alerts whose front is the one shown. present appends, tap removes the front and
 * shows the next before running the handler, and handleEvent turns typing, keys and touches into
 * edits of the first text field or into taps. showCurrent bumps the change counter that the frame
 * loop watches and copies the front alert into the window title and text-input mode. A press is
 * tracked as one touch identity plus a button index, and hit-testing uses the frames the view last
 * reported.
 */
#include "platform/app/AlertHost.h"

#include <algorithm>
#include <utility>

#include "platform/app/WindowSystem.h"

namespace {

// Removes the last UTF-8 character.
void popCharacter(std::string& text) {
  // Pops bytes up to and including the first that is not a continuation byte (top bits 10), so a
  // multi-byte character goes as a whole; an empty string stays empty.
  while (!text.empty()) {
    const unsigned char c = static_cast<unsigned char>(text.back());
    text.pop_back();
    if ((c & 0xC0) != 0x80) break;
  }
}

constexpr int kBackspace = 42;
constexpr int kReturn = 40;
constexpr int kKeypadEnter = 88;
constexpr int kEscape = 41;

}  // namespace

AlertHost& AlertHost::shared() {
  static AlertHost host;
  return host;
}

void AlertHost::present(std::shared_ptr<AlertController> alert) {
  if (!alert) return;
  alerts_.push_back(std::move(alert));
  // Only the front alert is shown; later ones wait until the earlier ones are answered.
  if (alerts_.size() == 1) showCurrent();
}

bool AlertHost::tap(size_t index) {
  if (alerts_.empty() || index >= alerts_.front()->actions().size()) return false;
  // The local pointer keeps the alert alive through its handler, and the next alert is already
  // shown, so an alert the handler presents queues behind any that were waiting.
  std::shared_ptr<AlertController> alert = std::move(alerts_.front());
  alerts_.pop_front();
  buttonFrames_.clear();
  pressed_ = -1;
  showCurrent();
  const AlertController::Action& action = alert->actions()[index];
  if (action.handler) action.handler(*alert);
  return true;
}

bool AlertHost::handleEvent(const PlatformEvent& event) {
  if (alerts_.empty()) return false;
  AlertController& alert = *alerts_.front();
  switch (event.type) {
    case PlatformEvent::Type::TextInput:
      // Typed text goes only into the first text field; the title is refreshed either way.
      if (!alert.textFields().empty()) alert.textFields()[0] += event.text;
      showCurrent();
      return true;
    case PlatformEvent::Type::KeyDown: {
      const int code = event.press.key ? event.press.key->keyCode : 0;
      if (code == kBackspace && !alert.textFields().empty()) {
        popCharacter(alert.textFields()[0]);
        showCurrent();
      } else if (code == kReturn || code == kKeypadEnter || code == kEscape) {
        const bool ok = code != kEscape;
        // Example: an alert whose only button is Cancel gets Return, finds no Default (-1), falls
        // back to Cancel at index 0 and taps it.
        int index = alert.firstAction(ok ? AlertController::Style::Default : AlertController::Style::Cancel);
        if (index < 0)
          index = alert.firstAction(ok ? AlertController::Style::Cancel : AlertController::Style::Default);
        if (index >= 0) tap(static_cast<size_t>(index));
      }
      return true;
    }
    case PlatformEvent::Type::TouchesBegan:
      for (const Touch& t : event.touches) {
        // Only one press is tracked; a touch that misses every button leaves pressed_ at -1, so a
        // later touch in the same event can still press.
        if (pressed_ >= 0) break;
        pressed_ = buttonAt(t.location);
        pressedTouch_ = t.identity;
        if (pressed_ >= 0) ++changes_;
      }
      return true;
    case PlatformEvent::Type::KeyUp:
    case PlatformEvent::Type::TouchesMoved:
    case PlatformEvent::Type::Scrolled:  // nothing beneath the alert scrolls
      return true;
    case PlatformEvent::Type::TouchesEnded:
    case PlatformEvent::Type::TouchesCancelled:
      for (const Touch& t : event.touches) {
        if (pressed_ < 0 || t.identity != pressedTouch_) continue;
        const int pressed = pressed_;
        pressed_ = -1;
        ++changes_;
        // The button is picked only when the tracked touch ends over that same button; a cancelled
        // touch or one that slid off just releases the press.
        if (event.type == PlatformEvent::Type::TouchesEnded && buttonAt(t.location) == pressed)
          tap(static_cast<size_t>(pressed));
        break;
      }
      return false;  // a touch begun in the app before the alert still ends there
    default:
      return false;  // sizes and life-cycle still reach the app
  }
}

void AlertHost::clear() {
  alerts_.clear();
  buttonFrames_.clear();
  pressed_ = -1;
  showCurrent();
}

std::string AlertHost::titleText() const {
  if (alerts_.empty()) return idleTitle_;
  const AlertController& alert = *alerts_.front();
  std::string text = alert.title();
  if (!alert.message().empty()) text += ": " + alert.message();
  if (!alert.textFields().empty()) text += " [" + alert.textFields()[0] + "_]";
  std::string buttons;
  for (const auto& action : alert.actions()) {
    if (!buttons.empty()) buttons += " / ";
    buttons += action.title + (action.style == AlertController::Style::Cancel ? " (Esc)" : " (Return)");
  }
  if (!buttons.empty()) text += "  " + buttons;
  return text;
}

int AlertHost::buttonAt(Point p) const {
  if (alerts_.empty()) return -1;
  // Frames without an action, and actions without a frame, are never hit; each rectangle includes
  // its left and top edges but not its right and bottom ones.
  const size_t count = std::min(buttonFrames_.size(), alerts_.front()->actions().size());
  for (size_t i = 0; i < count; ++i) {
    const Rect& r = buttonFrames_[i];
    if (p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height) return static_cast<int>(i);
  }
  return -1;
}

void AlertHost::showCurrent() {
  ++changes_;
  if (windowSystem_ == nullptr) return;
  windowSystem_->setTextInput(!alerts_.empty() && !alerts_.front()->textFields().empty());
  windowSystem_->setTitle(titleText());
}
