#include "engine/effects/RevDelayEffect.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/AudioSettings.h"
#include "engine/effects/DspUtil.h"

using dsp::finiteOrZero;
using dsp::framesToInt;

RevDelayEffect::RevDelayEffect(AudioSettings& settings, int index)
    : ChainEffect(settings, index), recording(2 * kRingFrames) {
  tick(0, 0, false);
}

std::string RevDelayEffect::getName() { return "REVERSE"; }

void RevDelayEffect::tick(int step, int offset, bool) {
  if (step != lastStep) {
    const float a = amount();
    const int n = segmentSteps[std::clamp(static_cast<int>(a * 7.99), 0, 7)];
    if (step % n == 0) {
      countdown = offset;
      const float frames = settings->sampleRate * (60.0f / settings->tempo) * 0.25f * n - 10.0f;
      nextSegmentLength = framesToInt(frames, kMaxSegmentFrames);
    }
  }
  lastStep = step;
}

void RevDelayEffect::process(FloatBuffer& buffer) {
  const size_t frames = buffer.size() / 2;
  if (frames == 0) return;
  const float a = amount();
  float* s = buffer.data();
  if (a <= 0 && mix == 0) {
    // At rest the sound passes untouched; only the recording and the segment
    // clock move on, so a later segment still replays the recent past. Runs
    // without a segment start are done in bulk.
    size_t f = 0;
    while (f < frames) {
      if (countdown == 0) {
        restFrame(s + 2 * f);
        ++f;
        continue;
      }
      const size_t left = frames - f;
      const size_t n = countdown > 0 ? std::min(left, static_cast<size_t>(countdown)) : left;
      restRun(s + 2 * f, n);
      f += n;
    }
    return;
  }
  const float* rec = recording.data();
  for (size_t f = 0; f < frames; ++f) {
    float& left = s[2 * f];
    float& right = s[2 * f + 1];
    recording[2 * writeFrame] = finiteOrZero(left);
    recording[2 * writeFrame + 1] = finiteOrZero(right);
    if (countdown == 0) startSegment();
    if (countdown >= 0) --countdown;

    if (a > 0) mix = std::min(1.0f, mix + 0.01f);
    else mix = std::max(0.0f, mix - 0.01f);

    if (readFrame < 0) readFrame += kRingFrames;
    const float g = envelope(segmentPosition, segmentLength) * 0.5f * mix;
    if (tailCount < kTailFrames) {
      if (tailFrame < 0) tailFrame += kRingFrames;
      const float fade = 1.0f - static_cast<float>(tailCount) / kTailFrames;
      const float t = tailLevel * fade * 0.5f * mix;
      left = rec[2 * readFrame] * g + rec[2 * tailFrame] * t + (1 - g - t) * left;
      right = rec[2 * readFrame + 1] * g + rec[2 * tailFrame + 1] * t + (1 - g - t) * right;
      --tailFrame;
      ++tailCount;
    } else {
      left = rec[2 * readFrame] * g + (1 - g) * left;
      right = rec[2 * readFrame + 1] * g + (1 - g) * right;
    }

    if (segmentPosition < kSegmentPositionLimit) ++segmentPosition;
    --readFrame;
    if (++writeFrame >= kRingFrames) writeFrame = 0;
  }
}

void RevDelayEffect::restFrame(const float* frame) {
  recording[2 * writeFrame] = finiteOrZero(frame[0]);
  recording[2 * writeFrame + 1] = finiteOrZero(frame[1]);
  if (countdown == 0) startSegment();
  if (countdown >= 0) --countdown;
  if (tailCount < kTailFrames) {
    if (--tailFrame < 0) tailFrame += kRingFrames;
    ++tailCount;
  }
  if (segmentPosition < kSegmentPositionLimit) ++segmentPosition;
  if (--readFrame < 0) readFrame += kRingFrames;
  if (++writeFrame >= kRingFrames) writeFrame = 0;
}

void RevDelayEffect::restRun(const float* s, size_t n) {
  // n frames at rest with no segment starting among them: what n calls of
  // restFrame would do.
  if (n == 0) return;
  for (size_t f = 0; f < n;) {
    const size_t room = static_cast<size_t>(kRingFrames - writeFrame);
    const size_t m = std::min(room, n - f);
    float* out = recording.data() + 2 * writeFrame;
    const float* in = s + 2 * f;
    for (size_t i = 0; i < 2 * m; ++i) out[i] = finiteOrZero(in[i]);
    writeFrame += static_cast<std::int64_t>(m);
    if (writeFrame >= kRingFrames) writeFrame = 0;
    f += m;
  }
  if (countdown >= 0) countdown -= static_cast<int>(n);
  const int tail = static_cast<int>(std::min<size_t>(n, static_cast<size_t>(std::max(0, kTailFrames - tailCount))));
  if (tail > 0) {
    tailFrame -= tail;
    if (tailFrame < 0) tailFrame += kRingFrames;
    tailCount += tail;
  }
  const std::int64_t limit = kSegmentPositionLimit;
  segmentPosition = static_cast<int>(std::min<std::int64_t>(
      limit, std::max<std::int64_t>(segmentPosition, static_cast<std::int64_t>(segmentPosition) + static_cast<std::int64_t>(n))));
  const std::int64_t ring = kRingFrames;
  std::int64_t r = (static_cast<std::int64_t>(readFrame) - static_cast<std::int64_t>(n)) % ring;
  if (r < 0) r += ring;
  readFrame = r;
}

void RevDelayEffect::startSegment() {
  const float cut = envelope(segmentPosition, segmentLength);
  if (cut > 0) {
    tailFrame = readFrame;
    tailLevel = cut;
    tailCount = 0;
  }
  segmentLength = nextSegmentLength;
  readFrame = writeFrame;
  segmentPosition = 0;
}

float RevDelayEffect::envelope(int position, int length) {
  const int swell = length - 1000;
  if (position < swell) return static_cast<float>(position) / static_cast<float>(swell);
  const int r = length - position;
  return r >= 1000 ? 1.0f : (r >= 0 ? r / 1000.0f : 0.0f);
}
