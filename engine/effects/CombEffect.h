#pragma once

#include <vector>

#include "engine/effects/ChainEffect.h"

// "COMB": feedback comb filter, 20 to 2000 samples of delay (at any sample
// rate) with feedback 0.96; the delay glides when the amount moves and jumps
// when the effect switches on.
class CombEffect : public ChainEffect {
 public:
  CombEffect(AudioSettings& settings, int index);

  std::string getName() override;
  // Audio thread.
  void process(FloatBuffer& buffer) override;

 private:
  struct Line {
    static constexpr int kSize = 20000;

    std::vector<float> buffer = std::vector<float>(kSize, 0.0f);
    float smoothedDelay = 0;
    int writePosition = 0;
    float readPosition = 0;
    int targetDelay = 11025;
    float feedback = 0.2f;
    float wet = 0.5f;
    float glide = 0.99975f;
    float oneMinusGlide = 1.0f - 0.99975f;
    float gainTarget = 1;
    float gain = 1;
    float wetTarget = 0.5f;
    float feedbackTarget = 0.2f;

    // The samples at s[0], s[2], ... s[2 (frames - 1)] (one channel of the
    // interleaved block) through the line in place. Per sample x: the wet,
    // gain and feedback glides (a wet level below 0.002 passes x unchanged),
    // the delay glide, the interpolated read y, x + feedback y written back,
    // and gain (x + wet (y - x)) out. The state stays in locals for the block.
    void run(float* s, size_t frames);
  };

  Line left, right;
  bool wasOn = false;
};
