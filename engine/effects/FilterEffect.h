#pragma once

#include "engine/effects/ChainEffect.h"

// "FILTER" (bipolar): below the centre a resonant low-pass sweeping 200 Hz to
// 8 kHz, above it a high-pass sweeping 50 Hz to 2 kHz; within 0.04 of the
// centre it fades out and then leaves the signal untouched. Cutoffs are
// computed for 48000 Hz whatever the actual rate.
class FilterEffect : public ChainEffect {
 public:
  FilterEffect(AudioSettings& settings, int index);

  std::string getName() override;
  bool isBipolar() override;
  // Audio thread.
  void process(FloatBuffer& buffer) override;
  // Main thread, audio stopped: back to a new effect's state, one built anew
  // and copied in.
  void reset() override;

 private:
  // Two-pole resonator: a mass on a damped spring pulled toward the input.
  struct ResonantLowPass {
    float velocity = 0;
    float position = 0;
    float frequencyFactor = 0;  // 2 pi / 48000
    // Per frame, with k = 2 - 2 cos w and damping = 1 - sqrt(2) sqrt(1 - cos w) / Q:
    // velocity += k (x - position); position += velocity; velocity *= damping.
  };

  float smoothed = 0;
  bool wasActive = false;
  ResonantLowPass lowPass[2];
  float mix = 0;

  // What the filter's shape was last computed from and came to.
  struct Shape {
    float wetScale = 0;  // wet level = mix x wetScale
    bool lowPassMode = true;
    float k = 0;
    float damping = 0;
  };
  Shape shape;
  float shapeFor = 0;  // the smoothed amount `shape` belongs to
  bool shapeValid = false;
};
