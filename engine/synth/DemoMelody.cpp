/*
 * Plays a fixed melody as a decaying tone of odd harmonics. step walks the table of (note, length)
 * pairs, setting the frequency from the transposed note and restarting envelope and phase on each
 * note; nextSample decays the envelope per sample and sums four harmonics at the current phase.
 */
#include "engine/synth/DemoMelody.h"

#include <cmath>
#include <numbers>

#include "framework/core/Helpers.h"

namespace {
constexpr int kMelody[] = {
    48, 2, 43, 1, 44, 1, 46, 2, 44, 1, 43, 1, 41, 2, 41, 1, 44, 1, 48, 2,  //
    46, 1, 44, 1, 43, 3, 44, 1, 46, 2, 48, 2, 44, 2, 41, 2, 41, 4, 0,  0,  //
    46, 2, 49, 1, 53, 2, 51, 1, 49, 1, 48, 3, 44, 1, 48, 2, 46, 1, 44, 1,  //
    43, 3, 44, 0, 46, 2, 48, 2, 44, 2, 41, 2, 41, 4,
};
// Table notes sound this many semitones higher.
constexpr int kTranspose = 20;
constexpr float kDecay = 0.9997f;
constexpr double kRadiansPerHz = 2.0 * std::numbers::pi / 44100.0;
}  // namespace

DemoMelody::DemoMelody() : table(std::begin(kMelody), std::end(kMelody)) {}

void DemoMelody::step() {
  const int left = stepsLeft;
  stepsLeft = left - 1;
  // With length 2, for example: step stores 2, the next call leaves 1 and returns, and the one
  // after advances; lengths 0 and 1 advance on the next call.
  if (left > 1) return;
  const int pairs = static_cast<int>(table.size()) / 2;
  if (pairs == 0) return;
  const int note = table[noteIndex * 2];
  if (note != 0) {
    frequency = mtof(static_cast<float>(note + kTranspose));
    stepsLeft = table[noteIndex * 2 + 1];
    envelope = 1;
    phase = 0;
  }
  noteIndex = (noteIndex + 1) % pairs;
}

float DemoMelody::nextSample() {
  envelope *= kDecay;
  const double p = phase;
  const double s = (std::sin(p) + 0.5 * std::sin(3 * p) + 0.25 * std::sin(5 * p) + 0.125 * std::sin(7 * p)) *
                   0.2 * static_cast<double>(envelope);
  phase += static_cast<double>(frequency) * kRadiansPerHz;
  return static_cast<float>(s);
}
