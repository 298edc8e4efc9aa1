#pragma once

#include <cstddef>
#include <limits>

// The effects' sixteenth-note clock: from the host's position at the start
// of each block, which steps the block ticks and on which of its frames.
// Audio thread.
//
// Every step inside a block is ticked on its own frame, once. No step is
// ticked twice: a stopped host standing on a step ticks it once, not in
// every block, and reaches no step ahead of it; steps are ticked again after
// a jump back or when the transport starts. A block moves the clock only
// while the transport runs, or where the host's position moved past where
// the previous block ended (its start, plus the frames it played when the
// transport ran).
class EngineClock {
 public:
  // Called for each step a block ticks, in order: the step counted from the
  // song's start (in sixteenths, negative in a count-in) and its frame.
  using OnStep = void (*)(void* context, double step, size_t frame);

  // One block of `frames` frames at host position `sixteenths` (the beat
  // position x 4), with `sixteenth` frames to a step and the transport flag.
  // Without a usable position or step length there is no clock: nothing is
  // called and the clock keeps its memory.
  void block(double sixteenths, double sixteenth, size_t frames, bool playing, OnStep onStep,
             void* context);

  // Sixteenth within the bar, 0..15, for a whole number of sixteenths.
  static int stepInBar(double sixteenths);

 private:
  // The position at the start of the last block and where it ended (in
  // sixteenths; a block played while the transport was stopped ends where
  // it started), the last step ticked (NaN: none) and the transport flag.
  double start = std::numeric_limits<double>::quiet_NaN();
  double end = std::numeric_limits<double>::quiet_NaN();
  double lastStep = std::numeric_limits<double>::quiet_NaN();
  bool wasPlaying = false;
};
