/*
 * Draws the front alert of an AlertHost over the finished frame, then reports the button
 * rectangles, in points, back to the host for hit testing. Each draw first measures top-down: it
 * wraps the title and message to the panel's inner width, adds the field and button rows, and
 * centres the panel. It then paints in the same order, advancing `at`. The fonts come from the
 * built-in font data and are kept until the scale changes. Every size is in points, multiplied by
 * a scale s that shrinks on short windows.
 */
#include "hosts/view/AlertOverlay.h"

#include <algorithm>
#include <string>
#include <vector>

#include "framework/graphics/DefaultFontData.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/ScopedAlphaBlend.h"
#include "hosts/view/TextWrap.h"
#include "platform/app/AlertHost.h"

namespace {

// Sizes in points.
constexpr float kPanelWidth = 420;
constexpr float kMargin = 16;
constexpr float kPadding = 20;
constexpr float kTitleSize = 22;
constexpr float kTextSize = 17;
constexpr float kButtonHeight = 40;
constexpr float kGap = 12;
// Window height below which everything shrinks.
constexpr float kSmallestHeight = 240;

}  // namespace

AlertOverlay::AlertOverlay() = default;
AlertOverlay::~AlertOverlay() = default;

void AlertOverlay::loadFonts(float pixelScale) {
  // Fonts are reloaded only when the window's scale changes.
  if (titleFont_ && loadedScale_ == pixelScale) return;
  // The built-in font: an alert must show even when the data folder is damaged.
  const std::vector<unsigned char> bytes(defaultFontData, defaultFontData + defaultFontDataSize);
  // Both fonts are rebuilt together, so they always share one scale.
  titleFont_ = std::make_unique<Font>();
  textFont_ = std::make_unique<Font>();
  // A font renders at half the size it is loaded with.
  titleFont_->load(bytes, 2 * kTitleSize * pixelScale);
  textFont_->load(bytes, 2 * kTextSize * pixelScale);
  loadedScale_ = pixelScale;
}

void AlertOverlay::draw(Graphics& g, AlertHost& host) {
  const AlertController* alert = host.current();
  if (alert == nullptr || g.width <= 0 || g.height <= 0) return;
  // Sizes are points; a window too small for them shrinks them all alike.
  const float pixelScale = g.pixelScale > 0 ? g.pixelScale : 1.0f;
  // Example: with pixelScale 2 and height 960 px, 960/(2*240)=2, capped to 1, so s=2. With height
  // 240 px, 240/480=0.5, so s=1 and everything is drawn at half size.
  const float s = pixelScale * std::min(1.0f, float(g.height) / (pixelScale * kSmallestHeight));
  loadFonts(s);

  // The panel is 420 points wide but never wider than the window less a margin on each side.
  // Example: with s=2 and a width of 600 px, min(840, 600-64)=536. The inner width stays at least
  // 1, so wrapping always gets a positive width.
  const float width = std::min(kPanelWidth * s, static_cast<float>(g.width) - 2 * kMargin * s);
  const float inner = std::max(width - 2 * kPadding * s, 1.0f);
  // Line height is 1.3 times the font size.
  const float titleLine = kTitleSize * s * 1.3f;
  const float textLine = kTextSize * s * 1.3f;
  const std::vector<std::string> title = wrapText(*titleFont_, alert->title(), inner);
  const std::vector<std::string> message =
      alert->message().empty() ? std::vector<std::string>{} : wrapText(*textFont_, alert->message(), inner);
  const bool field = !alert->textFields().empty();
  const size_t buttons = alert->actions().size();

  // This sum must match the steps the drawing below advances through; change both together.
  float height = 2 * kPadding * s + title.size() * titleLine;
  if (!message.empty()) height += kGap * s + message.size() * textLine;
  if (field) height += kGap * s + kButtonHeight * s;
  if (buttons > 0) height += 2 * kGap * s + kButtonHeight * s;
  const float x = (g.width - width) * 0.5f;
  // A panel taller than the window is pinned to the top instead of starting above it, and may run
  // off the bottom.
  const float y = std::max((g.height - height) * 0.5f, 0.0f);

  // Blending lets the translucent dimming layer show the frame beneath it; the scope restores the
  // previous setting.
  ScopedAlphaBlend blend(g, true);
  g.pushMatrix();
  g.fill();
  g.setColor(glm::vec4(0, 0, 0, 0.6f));
  g.drawRect(Rectf(0, 0, float(g.width), float(g.height)));
  g.setColor(hexColor(0x01D1FD));
  // The border is a rounded rectangle 2 units larger on each side, drawn behind the panel.
  g.drawRoundedRect(Rectf(x - 2 * s, y - 2 * s, width + 4 * s, height + 4 * s), 14 * s);
  g.setColor(hexColor(0x2E2255));
  g.drawRoundedRect(Rectf(x, y, width, height), 12 * s);

  float at = y + kPadding * s;
  g.setColor(1.0f);
  for (const std::string& line : title) {
    titleFont_->drawCentred(g, line, {x + width * 0.5f, at + titleLine * 0.5f});
    at += titleLine;
  }
  if (!message.empty()) {
    at += kGap * s;
    g.setColor(glm::vec4(0.88f, 0.88f, 0.94f, 1));
    for (const std::string& line : message) {
      textFont_->drawCentred(g, line, {x + width * 0.5f, at + textLine * 0.5f});
      at += textLine;
    }
  }
  if (field) {
    at += kGap * s;
    const Rectf box(x + kPadding * s, at, inner, kButtonHeight * s);
    g.setColor(hexColor(0x14102A));
    g.drawRoundedRect(box, 6 * s);
    g.setColor(1.0f);
    // The trailing underscore acts as the caret; only the first text field is shown.
    std::string shown = alert->textFields()[0] + "_";
    // The end of a long text stays in view.
    while (shown.size() > 1 && textFont_->getWidth(shown) > box.width - 16 * s) {
      size_t cut = 1;
      while (cut < shown.size() && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) ++cut;
      shown.erase(0, cut);
    }
    textFont_->drawVerticallyCentred(g, shown, {box.x + 8 * s, box.y + box.height * 0.5f});
    at += kButtonHeight * s;
  }

  std::vector<Rect> frames;
  if (buttons > 0) {
    at += 2 * kGap * s;
    const float gap = kGap * s;
    // Example: with inner 380, gap 12 and two buttons, each is (380-12)/2 = 184 wide.
    const float each = (inner - gap * float(buttons - 1)) / float(buttons);
    for (size_t i = 0; i < buttons; ++i) {
      const AlertController::Action& action = alert->actions()[i];
      const Rectf r(x + kPadding * s + float(i) * (each + gap), at, each, kButtonHeight * s);
      // The button the host reports as pressed gets its own colour, ahead of the Cancel style.
      const bool pressed = host.pressedButton() == static_cast<int>(i);
      const bool cancel = action.style == AlertController::Style::Cancel;
      g.setColor(pressed ? hexColor(0xFE2E5A) : cancel ? hexColor(0x4A3F80) : hexColor(0x01D1FD));
      g.drawRoundedRect(r, 8 * s);
      g.setColor(cancel || pressed ? glm::vec4(1.0f) : hexColor(0x14102A));
      textFont_->drawCentred(g, action.title, {r.x + r.width * 0.5f, r.y + r.height * 0.5f});
      // Frames are divided by pixelScale, not s, which turns pixels back into the points the host
      // compares clicks in.
      frames.push_back({r.x / pixelScale, r.y / pixelScale, r.width / pixelScale, r.height / pixelScale});
    }
  }
  g.popMatrix();
  // An alert without actions sends an empty list. When no alert is up, draw returns early and
  // sends nothing.
  host.setButtonFrames(std::move(frames));
}
