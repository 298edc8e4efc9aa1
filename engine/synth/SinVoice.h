#pragma once

#include "engine/synth/Voice.h"

// A sine voice with a linear 100-sample attack and an exponential release.
// The oscillator step is worked out for 44100 samples per second whatever the
// device rate, so at 48000 every note sounds 48000 / 44100 times higher.
class SinVoice final : public Voice {
 public:
  SinVoice() = default;
  SinVoice(const SinVoice&) = default;
  SinVoice& operator=(const SinVoice&) = default;
  ~SinVoice() = default;

  // Velocity 0..127 mapped to 0..1.
  float velocityGain = 0;
  int note = 0;
  // Amplitude envelope, 0..1.
  float envelope = 0;
  // Oscillator phase in radians; carries on across notes so a retriggered
  // note does not click.
  double phase = 0;
  // Radians per sample.
  double phaseIncrement = 0;
  bool active = false;
  bool releasing = false;
  // Frequency multiplier from pitch bend.
  float bendFactor = 0;
  // Frequency of the note in Hz.
  float frequency = 0;
  // Radians per sample for 1 Hz at 44100 samples per second.
  double radiansPerHz = 0;

  // Audio thread. Adds into `out`: with 2 channels the same sample goes to
  // left and right; with any other positive count, to sample i of the block.
  void render(float* out, int frames, int channels) override;
  void noteOn(int note, int velocity) override;
  void noteOff() override;
  void pitchBend(float octaves) override;
  bool isActive() override;
  bool isReleasing() override;
  int getNote() override;
};
