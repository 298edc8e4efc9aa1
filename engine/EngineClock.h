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
// a jump back (for a playing host, any block that starts before where the
// last one ended, by more than half a frame) or when the transport starts.
// A block moves the clock only while the transport runs, or while a stopped
// host advances its position by the frames of each block as a playing one
// does. A stopped host that locates (forward or back) ticks only a step it
// lands on, unless it was found advancing: that one ticks as a playing host
// across its jumps, until it stands still. Such a host is known from its
// second block; the first block ever and the first after a stop are never
// taken as advancing.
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

  // Whether the transport stopped at the start of this block: its flag was
  // set in the last block and is not in this one (with or without a usable
  // position). Once a block, before `block`.
  bool stops(bool playing) {
    const bool stopped = transportRan && !playing;
    transportRan = playing;
    return stopped;
  }

  // Sixteenth within the bar, 0..15, for a whole number of sixteenths.
  static int stepInBar(double sixteenths);

 private:
  // The position at the start of the last block and where a host that
  // advanced through it stands next (in sixteenths), the last step ticked
  // (NaN: none) and the transport flag.
  double start = std::numeric_limits<double>::quiet_NaN();
  double end = std::numeric_limits<double>::quiet_NaN();
  double lastStep = std::numeric_limits<double>::quiet_NaN();
  bool wasPlaying = false;
  // A stopped host found advancing its position block by block.
  bool advancing = false;
  // The transport flag of the last block, for `stops`.
  bool transportRan = false;
};
