#include "engine/effects/StutterEffect.h"

#include "engine/effects/MemoryTouch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/AudioSettings.h"
#include "engine/effects/DspUtil.h"

using dsp::finiteOrZero;
using dsp::framesToInt;

StutterEffect::StutterEffect(AudioSettings& settings, int index)
    : ChainEffect(settings, index), recording(2 * kRecordFrames) {}

std::string StutterEffect::getName() { return "STUTTER"; }

void StutterEffect::tick(int, int offset, bool playing) {
  const float a = amount();
  // A capture waits for music: it starts on a tick while the transport
  // plays, the first after STUTTER is switched on or after the transport
  // starts (again). A stopped host's tick would loop the stop's silence.
  if (!wasOn && a > 0) armed = true;
  if (playing && !lastPlaying) armed = true;
  if (!playing && lastPlaying) active = false;
  lastPlaying = playing;
  if (wasOn && a <= 0) active = false;
  wasOn = a > 0;
  if (a <= 0) {
    armed = false;
  } else if (armed && playing) {
    writePosition = playPosition = -offset;
    active = true;
    armed = false;
  }
}

// The stop ends the loop at once, not at the next step, which a stopped
// host may never reach, and arms the next take's capture. `lastPlaying` is
// left to the ticks: a tick on the stop's own frame still sees the
// transport stop.
void StutterEffect::transportStopped() {
  active = false;
  armed = true;
}

int StutterEffect::loopLength(float a) const {
  const double beatFrames = (60.0 / settings->tempo) * settings->sampleRate;
  const int stepFrames = framesToInt(beatFrames, 1 << 30) / 4;
  const int i = std::clamp(static_cast<int>((1 - a) * 7), 0, 7);
  const int len = framesToInt(divisions[i] * static_cast<float>(stepFrames), kMaxLoopFrames);
  return std::max(len, 1);
}

void StutterEffect::process(FloatBuffer& buffer) {
  const float a = amount();
  if (a == 0) active = false;
  if (buffer.size() < 2) return;
  const int loop = loopLength(a);
  const size_t frames = buffer.size() / 2;
  float* s = buffer.data();
  if (!active && mix == 0.0f) {
    restRun(s, frames, loop);
    return;
  }
  // Locals for the loop: stores into the recording and the buffer could
  // otherwise be taken to change the members, which would then go through
  // memory on every frame.
  float* rec = recording.data();
  int write = writePosition, play = playPosition, tail = tailPosition;
  int sinceStart = framesSinceLoopStart, tailPlayed = tailCount;
  float m = mix;
  const bool on = active;
  for (size_t f = 0; f < frames; ++f) {
    float& left = s[2 * f];
    float& right = s[2 * f + 1];
    if (write < kRecordFrames) {
      ++write;
      if (write >= 0 && write < kRecordFrames) {
        rec[2 * write] = finiteOrZero(left);
        rec[2 * write + 1] = finiteOrZero(right);
      }
    }

    const int previous = play;
    int p = previous + 1;
    play = p;
    if (p < 0) continue;
    if (previous >= loop) {
      sinceStart = 0;
      tailPlayed = 0;
      tail = p;
      p %= loop;
      play = p;
    }

    if (on) m = std::min(1.0f, m + 0.01f);
    else m = std::max(0.0f, m - 0.01f);

    if (m > 0) {
      const float fade = sinceStart < kTailFrames ? easeCubic(sinceStart / 50.0f) : 1.0f;
      left = fade * m * rec[2 * p] + (1 - m) * left;
      right = fade * m * rec[2 * p + 1] + (1 - m) * right;
      ++sinceStart;
      if (tailPlayed < kTailFrames) {
        const float g = easeCubic(1 - tailPlayed / 50.0f);
        left += g * rec[2 * tail] * m;
        right += g * rec[2 * tail + 1] * m;
        ++tail;
        ++tailPlayed;
      }
    }
  }
  writePosition = write;
  playPosition = play;
  tailPosition = tail;
  framesSinceLoopStart = sinceStart;
  tailCount = tailPlayed;
  mix = m;
}

void StutterEffect::restRun(const float* s, size_t frames, int loop) {
  // What the frame loop does while the loop is off and faded out: the sound
  // passes unchanged, the recording and both positions move on.
  // Frame f goes to position w0 + 1 + f while that lies inside the
  // recording; the position stops at its end.
  if (writePosition < kRecordFrames) {
    const std::int64_t w0 = writePosition;
    const std::int64_t first = std::max<std::int64_t>(0, w0 + 1);
    const std::int64_t last = std::min<std::int64_t>(kRecordFrames - 1, w0 + static_cast<std::int64_t>(frames));
    float* rec = recording.data();
    for (std::int64_t w = first; w <= last; ++w) {
      const size_t f = static_cast<size_t>(w - (w0 + 1));
      rec[2 * w] = finiteOrZero(s[2 * f]);
      rec[2 * w + 1] = finiteOrZero(s[2 * f + 1]);
    }
    writePosition = static_cast<int>(std::min<std::int64_t>(kRecordFrames, w0 + static_cast<std::int64_t>(frames)));
  }
  size_t remaining = frames;
  while (remaining > 0) {
    const int previous = playPosition;
    if (previous >= loop) {  // the play position wraps on this frame
      const int p = previous + 1;
      framesSinceLoopStart = 0;
      tailCount = 0;
      tailPosition = p;
      playPosition = p % loop;
      --remaining;
      continue;
    }
    const size_t k = std::min(remaining, static_cast<size_t>(static_cast<std::int64_t>(loop) - previous));
    playPosition = previous + static_cast<int>(k);
    remaining -= k;
  }
}

void StutterEffect::prepare() { recording.touch(); }

void StutterEffect::reset() {
  recording.clear();
  writePosition = 0;
  playPosition = 0;
  lastPlaying = false;
  wasOn = false;
  armed = false;
  active = false;
  tailPosition = 0;
  framesSinceLoopStart = 0;
  tailCount = kTailFrames;
  mix = 0;
}
