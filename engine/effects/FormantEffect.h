#pragma once

#include "engine/effects/BiquadFilter.h"
#include "engine/effects/ChainEffect.h"

// "TALKBOX": two band-pass formants (Q 8, computed for 48000 Hz) that glide
// along a vowel path as the amount moves from 0 to 1.
class FormantEffect : public ChainEffect {
 public:
  FormantEffect(AudioSettings& settings, int index);

  std::string getName() override;
  // Audio thread. Moves the formants on every frame; a filter is redesigned
  // whenever its frequency has changed.
  void process(FloatBuffer& buffer) override;
  // Main thread, audio stopped: back to a new effect's state, one built anew
  // and copied in.
  void reset() override;

 private:
  // Moves the position toward the amount and redesigns the filters whose
  // frequency changed.
  void updateFormants(float a);

  // Moves the position one frame on; false once it stays where it is (for
  // the rest of the block, as the amount does).
  bool moveFormants(float a);

  float position = 0;  // 0..1 along the vowel path
  BiquadFilter firstLeft, secondLeft;
  BiquadFilter firstRight, secondRight;  // coefficients copied from the left
  float mix = 0;
  // The four filters run side by side, in the order first left, second left,
  // first right, second right: their coefficients (taken from the filters
  // above whenever those are redesigned) and their state, each the filters'
  // own sums in the same order, so every output is the same float.
  struct Lanes {
    float b0[4] = {}, b1[4] = {}, b2[4] = {}, a1[4] = {}, a2[4] = {};
    float x1[4] = {}, x2[4] = {}, y1[4] = {}, y2[4] = {};
  };
  alignas(16) Lanes lanes;
  void takeCoefficients();
  // Frequencies the filters were last designed for; a design depends on
  // nothing else, so an unchanged frequency keeps its coefficients.
  float designedF1 = 0;
  float designedF2 = 0;
  bool designed = false;
};
