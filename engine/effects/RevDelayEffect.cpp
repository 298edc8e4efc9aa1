/*
 * Reverse delay: every incoming stereo frame goes into a ring recording, and at segment starts
 * scheduled by tick from the amount and tempo, playback jumps to the frame just recorded and reads
 * backwards, shaped by envelope and blended with the dry sound. A segment cut while still audible
 * goes on as a tail that also reads backwards and fades out linearly. At rest, process only
 * records and moves the clocks (restFrame, restRun). prepare and reset are for the main thread
 * with audio stopped.
 */
#include "engine/effects/RevDelayEffect.h"

#include "engine/effects/MemoryTouch.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "engine/AudioSettings.h"
#include "engine/effects/DspUtil.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using dsp::finiteOrZero;
using dsp::framesToInt;

RevDelayEffect::RevDelayEffect(AudioSettings& settings, int index)
    : ChainEffect(settings, index), recording(2 * kRingFrames) {
  tick(0, 0, false);
}

std::string RevDelayEffect::getName() { return "REVERSE"; }

// A step seen again does nothing; on a new step the amount picks one of eight lengths in steps
// (amount 0.5 gives 3.995, index 3), and a step that is a multiple of it schedules a start offset
// frames into the coming processing.
void RevDelayEffect::tick(int step, int offset, bool) {
  if (step != lastStep) {
    const float a = amount();
    const int n = segmentSteps[std::clamp(static_cast<int>(a * 7.99), 0, 7)];
    if (step % n == 0) {
      countdown = offset;
      nextSegmentLength = segmentFrames(n);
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
  // The frame loop keeps the state in locals: stores into the recording
  // could otherwise be taken to change the members, which would then be
  // read back from memory on every frame. They are stored back around the
  // rare segment start, which works on the members.
  float* rec = recording.data();
  std::int64_t write = writeFrame, read = readFrame, tail = tailFrame;
  int count = countdown, position = segmentPosition, length = segmentLength, tailPlayed = tailCount;
  float m = mix;
  for (size_t f = 0; f < frames; ++f) {
    float& left = s[2 * f];
    float& right = s[2 * f + 1];
    rec[2 * write] = finiteOrZero(left);
    rec[2 * write + 1] = finiteOrZero(right);
    // Recorded first, so the new segment's read position is this very frame.
    if (count == 0) [[unlikely]] {
      writeFrame = write;
      readFrame = read;
      segmentPosition = position;
      tailFrame = tail;
      tailCount = tailPlayed;
      startSegment();
      read = readFrame;
      position = segmentPosition;
      length = segmentLength;
      tail = tailFrame;
      tailPlayed = tailCount;
    }
    // A negative count means no start is pending; it stays at -1 until tick sets a new offset.
    if (count >= 0) --count;

    // The wet mix ramps by 0.01 per frame: 100 frames from silent to full.
    if (a > 0) m = std::min(1.0f, m + 0.01f);
    else m = std::max(0.0f, m - 0.01f);

    // read can end a frame one below 0; it is wrapped only here, before use.
    if (read < 0) read += kRingFrames;
    // At full envelope and mix g is 0.5: half replayed, half dry.
    const float g = envelope(position, length) * 0.5f * m;
    if (tailPlayed < kTailFrames) {
      if (tail < 0) tail += kRingFrames;
      // Linear fade: 1 on the tail's first frame, 1 / kTailFrames on its last.
      const float fade = 1.0f - static_cast<float>(tailPlayed) / kTailFrames;
      const float t = tailLevel * fade * 0.5f * m;
      left = rec[2 * read] * g + rec[2 * tail] * t + (1 - g - t) * left;
      right = rec[2 * read + 1] * g + rec[2 * tail + 1] * t + (1 - g - t) * right;
      --tail;
      ++tailPlayed;
    } else {
      left = rec[2 * read] * g + (1 - g) * left;
      right = rec[2 * read + 1] * g + (1 - g) * right;
    }

    if (position < kSegmentPositionLimit) ++position;
    --read;
    if (++write >= kRingFrames) write = 0;
  }
  writeFrame = write;
  readFrame = read;
  tailFrame = tail;
  countdown = count;
  segmentPosition = position;
  segmentLength = length;
  tailCount = tailPlayed;
  mix = m;
}

// One rest frame in the order process uses: record, maybe start a segment, then step the clocks.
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
    // Copies stop at the ring's end so each is contiguous; writeFrame then wraps to 0.
    const size_t room = static_cast<size_t>(kRingFrames - writeFrame);
    const size_t m = std::min(room, n - f);
    float* out = recording.data() + 2 * writeFrame;
    const float* in = s + 2 * f;
    size_t i = 0;
#if defined(__SSE2__)
    // finiteOrZero eight samples at a time.
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 largest = _mm_set1_ps(FLT_MAX);
    for (; i + 8 <= 2 * m; i += 8) {
      const __m128 v0 = _mm_loadu_ps(in + i), v1 = _mm_loadu_ps(in + i + 4);
      // The compare is false for NaN and for infinities, so the and clears those samples to 0.
      _mm_storeu_ps(out + i, _mm_and_ps(v0, _mm_cmple_ps(_mm_and_ps(v0, magnitude), largest)));
      _mm_storeu_ps(out + i + 4, _mm_and_ps(v1, _mm_cmple_ps(_mm_and_ps(v1, magnitude), largest)));
    }
#endif
    for (; i < 2 * m; ++i) out[i] = finiteOrZero(in[i]);
    writeFrame += static_cast<std::int64_t>(m);
    if (writeFrame >= kRingFrames) writeFrame = 0;
    f += m;
  }
  if (countdown >= 0) countdown -= static_cast<int>(n);
  // The tail advances only by the frames it has left.
  const int tail = static_cast<int>(std::min<size_t>(n, static_cast<size_t>(std::max(0, kTailFrames - tailCount))));
  if (tail > 0) {
    tailFrame -= tail;
    if (tailFrame < 0) tailFrame += kRingFrames;
    tailCount += tail;
  }
  const std::int64_t limit = kSegmentPositionLimit;
  // Added in 64 bits and capped at the limit, as per-frame saturation would be.
  segmentPosition = static_cast<int>(std::min<std::int64_t>(
      limit, std::max<std::int64_t>(segmentPosition, static_cast<std::int64_t>(segmentPosition) + static_cast<std::int64_t>(n))));
  const std::int64_t ring = kRingFrames;
  // Back n frames; % keeps a negative sign, so the result is lifted into the ring.
  std::int64_t r = (static_cast<std::int64_t>(readFrame) - static_cast<std::int64_t>(n)) % ring;
  if (r < 0) r += ring;
  readFrame = r;
}

void RevDelayEffect::startSegment() {
  // If the old segment is still audible at the cut it continues as a tail from its read position
  // at that level; otherwise a tail already playing is left alone.
  const float cut = envelope(segmentPosition, segmentLength);
  if (cut > 0) {
    tailFrame = readFrame;
    tailLevel = cut;
    tailCount = 0;
  }
  segmentLength = nextSegmentLength;
  // writeFrame has not advanced yet, so reading starts at the frame just recorded.
  readFrame = writeFrame;
  segmentPosition = 0;
}

// Every page of the recording read once, so the audio thread never touches one first.
void RevDelayEffect::prepare() { recording.touch(); }

void RevDelayEffect::reset() {
  recording.clear();
  writeFrame = 0;
  segmentLength = 1000;
  readFrame = 0;
  segmentPosition = 0;
  mix = 0;
  tailFrame = 0;
  tailLevel = 0;
  tailCount = kTailFrames;
  // What the constructor's tick (0, 0, false) leaves at amount 0.
  lastStep = 0;
  countdown = 0;
  nextSegmentLength = segmentFrames(segmentSteps[0]);
}

int RevDelayEffect::segmentFrames(int steps) const {
  // Steps are quarter beats: at 44100 Hz and 120 BPM one is 5512.5 frames, so 4 steps give 22050 -
  // 10 = 22040 before framesToInt converts it with kMaxSegmentFrames.
  const float frames = settings->sampleRate * (60.0f / settings->tempo) * 0.25f * steps - 10.0f;
  return framesToInt(frames, kMaxSegmentFrames);
}
