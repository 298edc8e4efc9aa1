#pragma once

#include <array>

#include "engine/effects/allpass.h"
#include "engine/effects/comb.h"
#include "framework/core/FloatBuffer.h"

// Stereo reverberator: per channel eight damped combs in parallel into four
// all-passes in series. Delay lengths are fixed in samples whatever the rate
// (the right channel's are the left's plus 23). All delay memory lives inside
// the model, so neither building nor processing allocates.
class revmodel {
 public:
  static constexpr int kNumCombs = 8;
  static constexpr int kNumAllpasses = 4;
  static constexpr int kStereoSpread = 23;
  static constexpr int kCombLengths[kNumCombs] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
  static constexpr int kAllpassLengths[kNumAllpasses] = {556, 441, 341, 225};
  static constexpr int kStorageSize = 25450;

  revmodel();

  // Scaled and stored as the Freeverb controls are: wet = 3 v, room size =
  // 0.28 v + 0.7, dry target = 2 v, damping = 0.4 v.
  void setwet(float v);
  void setroomsize(float v);
  void setdry(float v);
  void setdamp(float v);
  void setwidth(float v);
  // Recomputes the level targets and passes feedback and damping to the combs.
  void update();
  // Clears all delay memory and filter states.
  void mute();

  // Audio thread. Interleaved stereo in place; the wet and dry levels glide
  // toward their targets by 5 % per frame.
  void processInPlaceStereoInterleaved(FloatBuffer& buffer);
  // Main thread, audio stopped: the settings, levels and positions a new
  // model starts with, and its memory muted (nothing written when it holds
  // only zeros).
  void reset();

 private:
  // Frames per pass of the block-wise processing. A pass may not be longer
  // than the shortest comb: then every comb output of the pass was written
  // before it, and the combs' delayed samples can be read ahead.
  static constexpr int kChunk = 256;
  static constexpr int kLanes = 2 * kNumCombs;
  static_assert(kChunk <= kCombLengths[0], "a pass must not outrun the shortest comb");

  // Runs the 16 combs over n frames of input: their delayed samples (read
  // ahead into lanes), the sums of the left and right outputs into accL and
  // accR, the one-pole filters of all 16 combs side by side, and the new
  // samples written back. Without clean, the values read and the filter
  // states are used as they are (see processChunk).
  void runCombs(const float* input, float* accL, float* accR, int n, bool clean);
  // Runs one all-pass over n samples in place.
  static void runAllpass(allpass& a, float* x, int n, bool clean);
  void processChunk(float* s, int n);

  float gain = 0.015f;
  float roomsize = 0.84f;
  float roomsize1 = 0.84f;
  float damp = 0.2f;
  float damp1 = 0.2f;
  float wet = 1.0f;
  float wet1 = 1.0f;  // current level of a channel's own reverb
  float wet2 = 0.0f;  // current level of the other channel's reverb
  float dry = 0.0f;   // current level of the dry input
  float width = 1.0f;

  comb combL[kNumCombs];
  comb combR[kNumCombs];
  allpass allpassL[kNumAllpasses];
  allpass allpassR[kNumAllpasses];
  std::array<float, kStorageSize> storage{};
  // Per comb (left 0-7, right 8-15) the delayed samples of the current pass,
  // then the samples to be written back.
  alignas(16) float lanes[kLanes][kChunk]{};
  // No input beyond 1e30 in magnitude (nor an infinite or NaN one) has
  // entered since the memory was last cleared, and the combs' feedback stayed
  // at or below 0.98 with their damping in 0..0.9: then the combs hold every
  // value below about 50 times the largest input and the all-passes below a
  // few times their input, so nothing stored or computed can overflow.
  bool tame = true;
  // Every sample of the delay memory and every comb's filter state is +0,
  // as mute leaves them: a mute then has nothing to clear. Silent input
  // keeps them so (0 in, 0 stored), any other input ends it.
  bool silent = false;

  float wet1Target = 1.0f;
  float wet2Target = 0.0f;
  float dryTarget = 0.0f;
};
