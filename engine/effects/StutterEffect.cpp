#include "engine/effects/StutterEffect.h"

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
  if (!wasOn && a > 0) {
    writePosition = playPosition = -offset;
    active = true;
  }
  if (!playing && lastPlaying) active = false;
  lastPlaying = playing;
  if (wasOn && a <= 0) active = false;
  wasOn = a > 0;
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
  const float* rec = recording.data();
  for (size_t f = 0; f < frames; ++f) {
    float& left = s[2 * f];
    float& right = s[2 * f + 1];
    if (writePosition < kRecordFrames) {
      ++writePosition;
      if (writePosition >= 0 && writePosition < kRecordFrames) {
        recording[2 * writePosition] = finiteOrZero(left);
        recording[2 * writePosition + 1] = finiteOrZero(right);
      }
    }

    const int previous = playPosition;
    int p = previous + 1;
    playPosition = p;
    if (p < 0) continue;
    if (previous >= loop) {
      framesSinceLoopStart = 0;
      tailCount = 0;
      tailPosition = p;
      p %= loop;
      playPosition = p;
    }

    if (active) mix = std::min(1.0f, mix + 0.01f);
    else mix = std::max(0.0f, mix - 0.01f);

    if (mix > 0) {
      const float fade =
          framesSinceLoopStart < kTailFrames ? easeCubic(framesSinceLoopStart / 50.0f) : 1.0f;
      left = fade * mix * rec[2 * p] + (1 - mix) * left;
      right = fade * mix * rec[2 * p + 1] + (1 - mix) * right;
      ++framesSinceLoopStart;
      if (tailCount < kTailFrames) {
        const float g = easeCubic(1 - tailCount / 50.0f);
        left += g * rec[2 * tailPosition] * mix;
        right += g * rec[2 * tailPosition + 1] * mix;
        ++tailPosition;
        ++tailCount;
      }
    }
  }
}

void StutterEffect::restRun(const float* s, size_t frames, int loop) {
  // What the frame loop does while the loop is off and faded out: the sound
  // passes unchanged, the recording and both positions move on.
  for (size_t f = 0; f < frames && writePosition < kRecordFrames; ++f) {
    ++writePosition;
    if (writePosition >= 0 && writePosition < kRecordFrames) {
      recording[2 * writePosition] = finiteOrZero(s[2 * f]);
      recording[2 * writePosition + 1] = finiteOrZero(s[2 * f + 1]);
    }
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
