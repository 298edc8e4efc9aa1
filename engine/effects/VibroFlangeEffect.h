#pragma once

#include <vector>

#include "engine/effects/ChainEffect.h"
#include "engine/effects/Oscillator.h"

// "VIBROFLANGE" (bipolar): below the centre a fully wet vibrato (depth up to
// 100 samples, 0.5 to 7 Hz), above it a flanger (depth up to 200 samples,
// 0 to 1 Hz, feedback 0.7 to 0.2); within 0.04 of the centre it fades out and
// then leaves the signal untouched. Both channels are modulated in phase.
class VibroFlangeEffect : public ChainEffect {
 public:
  VibroFlangeEffect(AudioSettings& settings, int index);

  std::string getName() override;
  bool isBipolar() override;
  // Audio thread.
  void process(FloatBuffer& buffer) override;

 private:
  struct Line {
    static constexpr int kSize = 400;

    std::vector<float> buffer = std::vector<float>(kSize, 0.0f);
    float smoothedDelay = 0;
    int writePosition = 0;
    float readPosition = 0;
    int depth = 200;  // samples; the delay swings between 0 and 2 x depth
    float feedback = 0;
    float wet = 0.5f;
    // The right line's oscillator is a copy of the left one's, so both give
    // the same value on every frame: process ticks the left one only and
    // brings the copy up to date after the block.
    Oscillator oscillator{12.5f, 48000.0f};

    // One channel of the interleaved block (s[0], s[2], ...) in place, with
    // per frame the oscillator's output o, the feedback and wet levels and
    // the effect's mix: s = mix x (line output) + (1 - mix) s. Per sample x:
    // the delay glides toward depth - depth o, y is read there, x + feedback y
    // is written back and the line gives wet y + (1 - wet) x.
    void run(float* s, const float* o, const float* feedbacks, const float* wets,
             const float* mixes, size_t frames);
  };

  Line left, right;
  float mix = 0;
  float mixTarget = 0;
  float feedbackTarget = 0;
  float wetTarget = 0;
};
