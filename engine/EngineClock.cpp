#include "engine/EngineClock.h"

#include <algorithm>
#include <cmath>

int EngineClock::stepInBar(double sixteenths) {
  double m = std::fmod(sixteenths, 16.0);
  if (m < 0.0) m += 16.0;
  return static_cast<int>(m);
}

void EngineClock::block(double s, double sixteenth, size_t frames, bool playing, OnStep onStep,
                        void* context) {
  // A block that starts on a step ticks it at frame 0. Floor, not
  // truncation, so positions before zero count toward the next step as well.
  //
  // The host's beat position carries rounding: a step that falls exactly on
  // a frame can come out a hair before or after it. Distances within
  // kOnFrame of a whole frame are taken as that frame, so the step ticks on
  // the same frame whatever the block size (a step that truly lies between
  // frames ticks on the frame after it).
  constexpr double kOnFrame = 1e-4;
  // Beyond this many sixteenths a double no longer tells one step from the next.
  constexpr double kLongestSong = 4503599627370496.0;  // 2^52
  if (!(std::fabs(s) < kLongestSong && sixteenth > 0.0 && std::isfinite(sixteenth))) return;
  // A stopped host advances when it stands where the last block, also
  // stopped, would have taken it (half a frame allows for its rounding); it
  // stops advancing when it stands still. Any other move is a locate, which
  // leaves that as it was. A host that stops reports the place it had
  // reached: the first stopped block is no move.
  if (playing || wasPlaying) {
    advancing = false;
  } else if (std::fabs(s - end) * sixteenth <= 0.5) {
    if ((end - start) * sixteenth > 0.5) advancing = true;
  } else if (std::fabs(s - start) * sixteenth <= 0.5) {
    advancing = false;
  }
  const bool moving = playing || advancing;
  // Steps are ticked again when the transport starts and after a jump back:
  // a block that starts before the last one did, or a playing host's block
  // that starts before where the last one ended, also inside the last
  // block's span, whatever its size (half a frame allows for rounding). A
  // playing host that gives the last block's place again stands there, as
  // a stopped one does.
  const bool stands = std::fabs(s - start) * sixteenth <= 0.5;
  const bool jumpedBack = !(s >= start) || (playing && !stands && (end - s) * sixteenth > 0.5);
  if (jumpedBack || (playing && !wasPlaying)) lastStep = std::numeric_limits<double>::quiet_NaN();
  start = s;
  end = s + static_cast<double>(frames) / sixteenth;
  wasPlaying = playing;

  // Frames from the block's start to whole sixteenth n.
  auto distanceTo = [&](double n) {
    double distance = (n - s) * sixteenth;
    const double nearest = std::nearbyint(distance);
    if (std::fabs(distance - nearest) <= kOnFrame) distance = nearest;
    return std::max(distance, 0.0);
  };
  double n = std::floor(s);
  if ((s - n) * sixteenth > kOnFrame) n += 1.0;
  auto tickAt = [&](double step, size_t at) {
    if (step <= lastStep) return;  // ticked already: the host stands still
    onStep(context, step, at);
    lastStep = step;
  };
  if (sixteenth >= 1.0) {
    const double blockEnd = static_cast<double>(frames);
    for (;; n += 1.0) {
      const double distance = distanceTo(n);
      // An empty block that stands on a step still ticks it.
      if (!(distance < blockEnd) && !(frames == 0 && distance == 0.0)) break;
      if (!moving && distance > 0.0) break;
      tickAt(n, static_cast<size_t>(distance));
    }
  } else if (!moving || frames == 0) {
    if (distanceTo(n) == 0.0) tickAt(n, 0);
  } else {
    // Steps shorter than a frame (absurd tempi): each frame ticks the last
    // step that lies on it (one whose distance would be taken as the next
    // frame belongs to that one).
    for (size_t f = 0; f < frames; ++f) {
      const double last = std::ceil(s + (static_cast<double>(f + 1) - kOnFrame) / sixteenth) - 1.0;
      if (!(last < kLongestSong)) break;  // no counting that far
      if (last >= n) tickAt(last, f);
    }
  }
}
