#include "editor/widgets/PresetsSection.h"

#include "editor/Global.h"
#include "framework/graphics/Drawer.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Vbo.h"

namespace {

// True for the second and later bytes of a UTF-8 sequence.
bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

PresetsSection::PresetsSection(Global& global, Graphics& g) : Layer(g, ""), global(global) {
  interactive = true;
  width = 200;
  height = 50;
  // The function reaches the section through a shared token that the
  // destructor clears, so a call after the section is gone does nothing.
  self = std::make_shared<PresetsSection*>(this);
  std::weak_ptr<PresetsSection*> token = self;
  global.presetNameChanged = [token](std::string name) {
    const auto section = token.lock();
    if (!section || *section == nullptr) return;
    (*section)->presetName = std::move(name);
    (*section)->fitName();
  };
}

// Touches nothing of Global, which may already be gone.
PresetsSection::~PresetsSection() { *self = nullptr; }

void PresetsSection::fitName() {
  displayName = presetName;
  const float room = width - float(global.spacing);
  while (global.font.getWidth(displayName) >= room && displayName.size() >= 4) {
    // The last four bytes give way to "..."; later passes remove one more
    // byte before the dots each. A character of several bytes goes whole.
    size_t keep = displayName.size() - 4;
    while (keep > 0 && isContinuation(displayName[keep])) --keep;
    displayName = displayName.substr(0, keep) + "...";
  }
}

void PresetsSection::doLayout() {
  Drawer d;
  d.strokeWeight = global.strokeWeight;
  const Rectf r(x, y, width, height);
  d.fill();
  if (pressed) {
    d.setColor(global.accentColor);
  } else {
    d.setColor(0, 0, 0, 0.5f);
  }
  d.drawRoundedRect(r, global.cornerRadius);
  d.noFill();
  d.setColor(1);
  d.drawRoundedRect(r, global.cornerRadius);
  vbo = Vbo::create();
  d.commit(vbo);
  fitName();
}

void PresetsSection::draw() {
  if (!vbo) doLayout();
  // No colour of its own: the panel leaves white.
  vbo->draw(g);
  global.font.drawCentred(g, displayName, glm::vec2(x + width / 2, y + height / 2));
}

bool PresetsSection::touchDown(float, float, int id) {
  pressed = true;
  touchId = id;
  vbo.reset();
  return true;
}

void PresetsSection::touchUp(float px, float py, int id) {
  if (!pressed || id != touchId) return;
  if (inside(px, py) && onTap) onTap();
  pressed = false;
  touchId = -1;
  vbo.reset();
}
