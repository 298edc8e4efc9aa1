#pragma once

#include "engine/effects/BiquadFilter.h"
#include "engine/effects/ChainEffect.h"
#include "engine/effects/LineMemory.h"

// "DUB": long delay of 1000 to 22050 samples (at any sample rate) whose
// feedback of 0.9 passes a 700 Hz band-pass (fixed, made for 48000 Hz) and the
// inverting saturator, so repeats alternate in polarity, thin out and grit up.
// The right delay is slightly longer than the left.
class DubDelayEffect : public ChainEffect {
 public:
  DubDelayEffect(AudioSettings& settings, int index);

  std::string getName() override;
  // Audio thread.
  void process(FloatBuffer& buffer) override;

 private:
  struct Line {
    static constexpr int kSize = 44100;

    Line();
    LineMemory buffer{kSize};
    float delayControl = 0;  // 0..1
    float smoothedDelay = 0;
    int writePosition = 0;
    float readPosition = 0;
    int targetDelay = 11025;
    float feedback = 0.9f;
    float wet = 0.5f;
    float glide = 0.99975f;
    float oneMinusGlide = 0.00024998188f;
    BiquadFilter bandPass;

    // One channel of the interleaved block (s[0], s[2], ...) in place, with
    // the send level following the effect's fade (a > 0 rises to maxMix, else
    // falls to 0) frame by frame as the left line's wet level; targetDelay
    // must be current. Returns the wet level after the block.
    float run(float* s, size_t frames, float a, float maxMix);
  };

  Line left, right;
  float maximumMix = 0.5f;
};
