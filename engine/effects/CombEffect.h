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
  // Touches the lines (main thread, audio stopped).
  void prepare() override;
  // Main thread, audio stopped: back to a new effect's state, one built anew
  // and copied in (its lines into the memory the audio thread uses).
  void reset() override;

 private:
  static constexpr int kSize = 20000;

  // The left and the right line are always set together, so they share
  // every setting, level and position; only their delay memory differs.
  // Per sample x of a channel: the wet, gain and feedback glides (a wet
  // level below 0.002 passes x unchanged), the delay glide, the interpolated
  // read y, x + feedback y written back, and gain (x + wet (y - x)) out.
  std::vector<float> left = std::vector<float>(kSize, 0.0f);
  std::vector<float> right = std::vector<float>(kSize, 0.0f);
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
  bool wasOn = false;

  // Both channels of the interleaved block through the lines, in place.
  void run(float* s, size_t frames);
};
