#pragma once

#include <cstddef>

#include <array>

#include "engine/effects/ChainEffect.h"
#include "engine/effects/LineMemory.h"

// "STUTTER" (tempo-synchronised): records the input continuously and, from
// the first step the transport plays after it is switched on (or after the
// transport starts again), repeats a loop of it. The loop runs
// from 4 sixteenth-notes (amounts just above 0) down to a quarter of one
// (amount 1); each pass fades in over 50 frames while the end of the
// previous pass fades out. Switching off, amount 0 or a stopped transport
// end the loop with a fade of 0.01 per frame.
class StutterEffect : public ChainEffect {
 public:
  static constexpr int kRecordFrames = 88200;
  static constexpr int kTailFrames = 50;
  // A loop and the tail read after its end stay inside the recording.
  static constexpr int kMaxLoopFrames = kRecordFrames - kTailFrames - 1;

  StutterEffect(AudioSettings& settings, int index);

  std::string getName() override;
  void tick(int step, int offset, bool playing) override;
  // Ends the loop (it fades out as on any other end); the next take
  // captures anew.
  void transportStopped() override;
  // Audio thread; interleaved stereo in place.
  void process(FloatBuffer& buffer) override;
  // Touches the lines (main thread, audio stopped).
  void prepare() override;

  std::array<float, 8> divisions = {0.25f, 0.5f, 1, 1.5f, 2, 3, 4, 6};  // in steps
  LineMemory recording;  // interleaved, kRecordFrames frames
  int writePosition = 0;  // stops at kRecordFrames: nothing is stored past the end
  int playPosition = 0;
  bool lastPlaying = false;
  bool wasOn = false;
  // A capture waits for the next tick while the transport plays.
  bool armed = false;
  bool active = false;
  int tailPosition = 0;
  int framesSinceLoopStart = 0;
  int tailCount = kTailFrames;  // kTailFrames = no tail playing
  float mix = 0;
  // Main thread, audio stopped: back to a new effect's state, the recording
  // silent.
  void reset() override;

 private:
  // Loop length for amount a at the current tempo and rate, in frames (at
  // least 1, at most kMaxLoopFrames).
  int loopLength(float a) const;
  // The frame loop's work while the loop is off and faded out.
  void restRun(const float* s, size_t frames, int loop);
};
