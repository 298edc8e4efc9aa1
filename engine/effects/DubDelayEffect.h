#pragma once

#include <algorithm>
#include <cstddef>

#include "engine/effects/BiquadFilter.h"
#include "engine/effects/ChainEffect.h"
#include "engine/effects/LineMemory.h"

// "DUB": long delay of 1000 to 22050 samples (at any sample rate) whose
// feedback of 0.9 passes a 700 Hz band-pass (fixed, made for 48000 Hz) and the
// inverting saturator, so repeats alternate in polarity, thin out and grit up.
// The right delay is slightly longer than the left.
class DubDelayEffect : public ChainEffect {
 public:
  DubDelayEffect(AudioSettings& settings, int index);

  std::string getName() override;
  // Audio thread.
  void process(FloatBuffer& buffer) override;
  // Touches the lines (main thread, audio stopped).
  void prepare() override;
  // Main thread, audio stopped: back to a new effect's state, the lines
  // silent.
  void reset() override;

 private:
  struct Line {
    static constexpr int kSize = 44100;

    Line();
    // kSize samples and one more that repeats the first, so that an
    // interpolated read never wraps.
    LineMemory buffer{kSize + 1};
    float delayControl = 0;  // 0..1
    float smoothedDelay = 0;
    int writePosition = 0;
    float readPosition = 0;
    int targetDelay = 11025;
    float feedback = 0.9f;
    float wet = 0.5f;
    float glide = 0.99975f;
    float oneMinusGlide = 0.00024998188f;
    BiquadFilter bandPass;

    static constexpr size_t kChunk = 64;

    // First pass over a chunk of n <= kChunk frames of one channel of the
    // interleaved block (c[0], c[2], ...): the send level following the
    // effect's fade (a > 0 rises to maxMix, else falls to 0) frame by frame,
    // the glide and the read positions, none of which depends on what the line
    // holds; targetDelay must be current. Returns whether every delay of the
    // chunk is longer than the chunk, so that no read can meet a write of the
    // same chunk and the reads, the feedback filter and the writes may run as
    // separate passes.
    bool plan(size_t n, float a, float maxMix);
    void readAll(size_t n);
    // Writes what the filter gave (in filtered[]) into the line.
    void writeAll(size_t n);
    // Reads, filters and writes frame by frame, reading before writing.
    void runSerial(const float* c, size_t n);
    // The send into the filter for frame i.
    float filterInput(const float* c, size_t i) const {
      return c[2 * i] * (2.0f * wets[i]) + feedback * ys[i];
    }
    // Mixes the echoes into the chunk.
    void mixOut(float* c, size_t n) const;
    // The n frames just run were written at the n positions up to
    // writePosition.
    void wrote(size_t n) { written = static_cast<int>(std::min<size_t>(kSize, written + n)); }
    // Every sample back to 0 and the band-pass quiet. Only the positions
    // written since the last clear are cleared (the rest hold 0 already), so
    // a line that ran for a few frames, as at start-up, costs a few frames.
    void clear();

    int firstWrite = 0;  // write position before the chunk
    // Positions written since the line was last all 0, ending at
    // writePosition (kSize: maybe any of them).
    int written = 0;
    float wets[kChunk] = {};
    float positions[kChunk] = {};
    float ys[kChunk] = {};
    float filtered[kChunk] = {};

    // Back to a new line's state: cleared as clear() clears it, the
    // settings, glide and positions as built.
    void reset();
  };

  Line left, right;
  float maximumMix = 0.5f;
};
