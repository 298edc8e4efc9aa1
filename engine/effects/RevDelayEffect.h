#pragma once

#include <array>
#include <cstdint>

#include "engine/effects/ChainEffect.h"
#include "engine/effects/LineMemory.h"

// "REVERSE" (tempo-synchronised): records the input into a ring and, on every
// step that is a multiple of the selected length (1, 2, 3, 4, 6, 8, 12 or 16
// steps), starts replaying the steps before it backwards, swelling up and
// fading out over the segment's last 1000 frames. The reversed sound is
// blended at most half and half with the dry sound. A segment keeps the length
// it started with; a new length waits for the next segment start. A segment
// cut short by the next one (the length changed meanwhile) fades out over
// 1000 frames alongside the new one instead of stopping dead.
class RevDelayEffect : public ChainEffect {
 public:
  static constexpr int kRingFrames = 264600;
  // Longest segment: never replay more than the ring holds.
  static constexpr int kMaxSegmentFrames = kRingFrames;
  // The segment position stops here; any segment ends long before.
  static constexpr int kSegmentPositionLimit = 1 << 30;

  RevDelayEffect(AudioSettings& settings, int index);

  std::string getName() override;
  void tick(int step, int offset, bool playing) override;
  // Audio thread; interleaved stereo in place.
  void process(FloatBuffer& buffer) override;
  // Touches the lines (main thread, audio stopped).
  void prepare() override;

  LineMemory recording;  // interleaved ring of kRingFrames frames
  std::int64_t writeFrame = 0;
  int countdown = -1;  // frames from the block start to the next segment; < 0 none
  int lastStep = -1;
  int segmentLength = 1000;      // of the segment now playing
  int nextSegmentLength = 1000;  // taken when the pending segment starts
  std::array<int, 8> segmentSteps = {1, 2, 3, 4, 6, 8, 12, 16};
  std::int64_t readFrame = 0;  // moves backwards
  int segmentPosition = 0;
  float mix = 0;
  // The cut-short segment fading out: its read frame, its envelope when it
  // was cut and the frames of the fade played (kTailFrames = none).
  static constexpr int kTailFrames = 1000;
  std::int64_t tailFrame = 0;
  float tailLevel = 0;
  int tailCount = kTailFrames;
  // Main thread, audio stopped: back to a new effect's state, the recording
  // silent. A new engine builds its effects on a preset where REVERSE rests,
  // so its first segment, one step long at the settings' tempo and rate,
  // starts on the first frame it plays; a reset arms the same.
  void reset() override;

 private:
  // A reversed segment starts with the frame just recorded; one still
  // sounding becomes the fading tail.
  void startSegment();
  // One frame at rest, and a run of frames at rest with no segment start.
  void restFrame(const float* frame);
  void restRun(const float* s, size_t n);
  // The segment's envelope at `position`: a swell up to length - 1000, then
  // a fade over the last 1000 frames.
  static float envelope(int position, int length) {
    const int swell = length - 1000;
    if (position < swell) return static_cast<float>(position) / static_cast<float>(swell);
    const int r = length - position;
    return r >= 1000 ? 1.0f : (r >= 0 ? r / 1000.0f : 0.0f);
  }
  // Frames of a segment of `steps` steps at the settings' tempo and rate.
  int segmentFrames(int steps) const;
};
