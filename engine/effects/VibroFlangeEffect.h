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
  // Whether a neutral, faded block passes untouched (its lines cleared) is
  // decided on its first piece.
  void processPiece(FloatBuffer& buffer, bool blockStart) override;
  // Touches the lines (main thread, audio stopped).
  void prepare() override;
  // Main thread, audio stopped: back to a new effect's state, one built anew
  // and copied in (its lines into the memory the audio thread uses).
  void reset() override;

 private:
  static constexpr int kSize = 400;
  static constexpr size_t kChunk = 256;

  // The left and the right line take the same depth, oscillator, levels and
  // positions on every frame (the right one's are copies of the left one's),
  // so one set of them drives both; only their delay memory differs. Per
  // sample x of a channel, with the oscillator's output o: the delay glides
  // toward depth - depth o, y is read there, x + feedback y is written back
  // and the line gives wet y + (1 - wet) x, mixed with x by the effect's mix.
  std::vector<float> left = std::vector<float>(kSize, 0.0f);
  std::vector<float> right = std::vector<float>(kSize, 0.0f);
  // Both lines hold only zeros (as built, or cleared since they last ran),
  // so the clear of a neutral block has nothing to do.
  bool linesClear = true;
  float smoothedDelay = 0;
  int writePosition = 0;
  float readPosition = 0;
  int depth = 200;  // samples; the delay swings between 0 and 2 x depth
  float feedback = 0;
  float wet = 0.5f;
  Oscillator oscillator{12.5f, 48000.0f};

  float mix = 0;
  float mixTarget = 0;
  bool resting = false;  // this block passes untouched
  float feedbackTarget = 0;
  float wetTarget = 0;

  // Both channels of n frames (at most kChunk) of the interleaved block in
  // place; without kGliding the feedback, wet and mix levels stay as they are.
  template <bool kGliding>
  void run(float* s, size_t n);
};
