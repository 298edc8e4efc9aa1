#pragma once

#include <vector>

// The demo song's melody: odd-harmonic tones read from a fixed table of
// (note, length in steps) pairs. Tuned for 44100 samples per second.
class DemoMelody {
 public:
  DemoMelody();

  // Pair position in `table`, 0..36.
  int noteIndex = 0;
  // Hz of the current tone.
  float frequency = 0;
  float envelope = 0;
  // Radians; restarts with every new tone.
  double phase = 0;
  // Steps the current entry still lasts.
  int stepsLeft = 0;
  // 37 pairs of note number (0 = rest) and length in steps; lengths 0 and 1
  // both last one step, and so does a rest.
  std::vector<int> table;

  // Audio thread, at the start of every step: goes on to the next table entry
  // once the current one has lasted its length. A rest leaves the previous
  // tone decaying.
  void step();
  // Audio thread: one sample of the melody.
  float nextSample();
};
