#include "editor/browser/ChromaticKeyboard.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "framework/core/Log.h"
#include "framework/graphics/Drawer.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Vbo.h"

namespace {

// Key outlines: only the two bottom corners are rounded.
constexpr float kKeyRadius = 8;
// White keys are inset this far on every side, black keys start this far
// below the top edge.
constexpr float kKeyGap = 2;
// A finger far past the right end still gives a note; positions beyond this
// many white keys are held there so that note numbers stay small integers.
constexpr float kMaxPosition = 7.0f * 1000;

}  // namespace

ChromaticKeyboard::ChromaticKeyboard(Graphics& graphics) : Layer(graphics, "") {
  interactive = true;
  noteOff = [](int) { Log::d() << "note off"; };
  noteOn = [](int) { Log::d() << "note on"; };
}

ChromaticKeyboard::~ChromaticKeyboard() = default;

float ChromaticKeyboard::whiteKeyWidth() const {
  if (numOctaves <= 0) return 0;
  const float w = width / (7.0f * static_cast<float>(numOctaves));
  return std::isfinite(w) && w > 0 ? w : 0;
}

int ChromaticKeyboard::noteAt(float px, float py) const {
  const float w = whiteKeyWidth();
  float p = w > 0 ? (px - x) / w : 0;
  // Left of the keyboard (or a point that is not a number) is the first key;
  // the tables are never indexed below their start.
  if (!(p >= 0)) p = 0;
  p = std::min(p, kMaxPosition);
  const float f = std::fmod(p, 7.0f);
  const int octave = static_cast<int>(p / 7.0f);
  if (py - y < height * blackKeyHeight) {
    const size_t n = std::min(blackKeys.size(), blackKeyPositions.size());
    for (size_t k = 0; k < n; ++k) {
      if (blackKeyPositions[k] <= f && f <= blackKeyPositions[k] + 0.5f) {
        return blackKeys[k] + 12 * octave;
      }
    }
  }
  if (whiteKeys.empty()) return 12 * octave;
  const size_t index = std::min(static_cast<size_t>(f), whiteKeys.size() - 1);
  return whiteKeys[index] + 12 * octave;
}

bool ChromaticKeyboard::touchDown(float px, float py, int id) {
  const int note = noteAt(px, py);
  touchNotes[id] = note;
  noteOn(note);
  return true;
}

void ChromaticKeyboard::touchMoved(float px, float py, int id) {
  const int note = noteAt(px, py);
  auto held = touchNotes.find(id);
  if (held != touchNotes.end()) {
    if (held->second == note) return;
    const int old = held->second;
    noteOff(old);
  }
  touchNotes[id] = note;
  noteOn(note);
}

void ChromaticKeyboard::touchUp(float, float, int id) {
  auto held = touchNotes.find(id);
  if (held == touchNotes.end()) return;
  const int note = held->second;
  touchNotes.erase(held);
  noteOff(note);
}

void ChromaticKeyboard::draw() {
  std::set<int> heldNotes;
  for (const auto& [id, note] : touchNotes) heldNotes.insert(note);
  const auto isHeld = [&heldNotes](int note) { return heldNotes.count(note) != 0; };

  const float w = whiteKeyWidth();
  if (w <= 0) return;
  Drawer drawer;
  drawer.fill();
  const int whiteCount = 7 * numOctaves;
  const int perOctave = static_cast<int>(whiteKeys.size());
  for (int i = 0; i < whiteCount && perOctave > 0; ++i) {
    Rectf key(x + w * static_cast<float>(i), y, w, height);
    key.inset(kKeyGap);
    const int note = whiteKeys[static_cast<size_t>(i % 7 % perOctave)] + 12 * (i / 7);
    drawer.setColor(isHeld(note) ? pressedKeyColor : whiteKeyColor);
    drawer.drawRoundedRect(key, kKeyRadius, false, false, true, true);
  }
  const size_t blackCount = std::min(blackKeys.size(), blackKeyPositions.size());
  for (int o = 0; o < numOctaves; ++o) {
    const float octaveLeft = x + std::trunc(w * 7.0f * static_cast<float>(o));
    for (size_t k = 0; k < blackCount; ++k) {
      const Rectf key(octaveLeft + w * blackKeyPositions[k], y + kKeyGap, w / 2, height * blackKeyHeight);
      const int note = blackKeys[k] + 12 * o;
      drawer.setColor(isHeld(note) ? pressedKeyColor : blackKeyColor);
      drawer.drawRoundedRect(key, kKeyRadius, false, false, true, true);
    }
  }
  if (drawShadow) {
    const glm::vec4 dark(0, 0, 0, 0.2f), clear(0, 0, 0, 0);
    const float bottom = y + 0.1f * height;
    const glm::vec2 tl(x, y), tr(x + width, y), br(x + width, bottom), bl(x, bottom);
    drawer.drawTriangle(tl, tr, br, dark, dark, clear);
    drawer.drawTriangle(br, bl, tl, clear, clear, dark);
  }
  auto vbo = Vbo::create();
  drawer.commit(vbo);
  vbo->draw(g);
}
