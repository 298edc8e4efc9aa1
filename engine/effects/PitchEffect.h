#pragma once

#include "engine/effects/ChainEffect.h"
#include "engine/effects/PVocPitchShifter.h"

// "PITCH" (bipolar): shifts a mono mix of the two channels from -12
// semitones (amount 0) to +12 (amount 1) and blends it into both channels;
// 0.46 to 0.54 is neutral. The shifted signal fades in over 10,000 frames,
// keeps playing for 9 blocks after the amount returns to the neutral band,
// then fades out over 10,000 frames. The shifted sound lags by 2048 frames.
class PitchEffect : public ChainEffect {
 public:
  // Blocks are shifted in pieces of at most this many frames, so the mono
  // buffer never grows after construction.
  static constexpr int kMaxChunkFrames = 4096;
  // The phase vocoder's frame size while the effect plays.
  static constexpr int kFrameSize = 2048;

  PitchEffect(AudioSettings& settings, int index);

  std::string getName() override;
  bool isBipolar() override;
  // Audio thread; interleaved stereo in place.
  void process(FloatBuffer& buffer) override;
  // The neutral blocks are counted on a block's first piece.
  void processPiece(FloatBuffer& buffer, bool blockStart) override;
  // Touches the mono buffer's room (main thread, audio stopped).
  void prepare() override;

  PVocPitchShifter shifter;
  FloatBuffer mono;
  float mix = 0;
  int centredBlocks = 0;  // consecutive blocks in the neutral band (saturates)
  // Main thread, audio stopped: back to a new effect's state, the shifter
  // silent and started as construction starts it.
  void reset() override;

 private:
  // The shifter's first run over 1024 zeros, then its restart for kFrameSize.
  void startShifter();
};
