#pragma once

#include <functional>
#include <map>
#include <vector>

#include <glm/vec4.hpp>

#include "framework/ui/Layer.h"

// A multi-touch piano keyboard drawn as one layer: white keys across the
// whole width, black keys over them, held keys in `pressedKeyColor`. Touches
// become note numbers counted in semitones from the first key (semitone +
// 12 x octave), reported through `noteOn` and `noteOff`; it makes no sound.
// Each touch holds one note; sliding onto another key releases the old note
// before the new one starts. Main thread only.
class ChromaticKeyboard : public Layer {
 public:
  explicit ChromaticKeyboard(Graphics& g);
  ~ChromaticKeyboard() override;

  // The note under a point of the parent space. A point left of the
  // keyboard counts as its first key; points past the right end give notes
  // beyond the last key.
  int noteAt(float px, float py) const;

  // Geometry built afresh every frame; vertex colours are multiplied by the
  // current Graphics colour, which the keyboard leaves alone.
  void draw() override;
  // Keeps every touch that lands on it.
  bool touchDown(float px, float py, int id) override;
  void touchMoved(float px, float py, int id) override;
  void touchUp(float px, float py, int id) override;

  // The owner may change these at any time; they are read at every draw and
  // touch.
  int numOctaves = 3;
  // Fraction of the keyboard height.
  float blackKeyHeight = 0.67f;
  bool drawShadow = true;
  glm::vec4 whiteKeyColor{1, 1, 1, 1};
  glm::vec4 blackKeyColor{0.4f, 0.4f, 0.4f, 1};
  glm::vec4 pressedKeyColor{1, 0.5f, 0.5f, 1};
  // Semitone of each black key within an octave, and its left edge in
  // white-key widths from the octave's start (same order).
  std::vector<int> blackKeys{1, 3, 6, 8, 10};
  std::vector<float> blackKeyPositions{0.7f, 1.8f, 3.7f, 4.75f, 5.8f};
  std::vector<int> whiteKeys{0, 2, 4, 5, 7, 9, 11};
  // Touch id -> the note that touch holds.
  std::map<int, int> touchNotes;
  // Always set (the defaults log at debug level); called without a test.
  std::function<void(int)> noteOff;
  std::function<void(int)> noteOn;

 private:
  // Width of one white key; 0 when the keyboard has no width or octaves.
  float whiteKeyWidth() const;
};
