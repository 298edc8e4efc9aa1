#pragma once

#include "engine/effects/BiquadFilter.h"
#include "engine/effects/ChainEffect.h"

// "GATE": noise gate on a low-passed envelope of the mid signal. The amount
// raises the open threshold from -22 dB to -5 dB (with its square) and speeds
// up the release. The envelope filter and the release are tuned for 44100 Hz.
class GateEffect : public ChainEffect {
 public:
  GateEffect(AudioSettings& settings, int index);

  std::string getName() override;
  // Audio thread.
  void process(FloatBuffer& buffer) override;
  // The envelope filter's output for |L + R| x 0.5 of one frame.
  float env(const float* frame);
  // Main thread, audio stopped: back to a new effect's state, one built anew
  // and copied in.
  void reset() override;

 private:
  float mix = 0;              // 0..1, lands exactly on 0 and 1
  float threshold = -24;      // open threshold, dB
  float hysteresis = 5;       // the close threshold lies this many dB below
  int holdFrames = 1200;      // frames below the close threshold before release
  int belowCount = 0;
  float attackStep = 0.1f;    // gain per frame while opening
  float releaseExponent = 2.4f;  // gain falls by 10^-exponent of itself per frame
  BiquadFilter envelopeFilter;
  bool open = false;
  float gain = 0;  // 0..1
  bool slowAttack = false;
};
