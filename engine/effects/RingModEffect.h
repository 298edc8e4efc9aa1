#pragma once

#include "engine/effects/ChainEffect.h"
#include "engine/effects/Oscillator.h"

// "RING": ring modulation by a sine carrier of 20 + 2000 x amount Hz at the
// current sample rate.
class RingModEffect : public ChainEffect {
 public:
  RingModEffect(AudioSettings& settings, int index);

  std::string getName() override;
  // Audio thread.
  void process(FloatBuffer& buffer) override;
  // Main thread, audio stopped: back to a new effect's state, one built anew
  // and copied in.
  void reset() override;

 private:
  Oscillator carrier{200.0f, 48000.0f};
  float mix = 0;
};
