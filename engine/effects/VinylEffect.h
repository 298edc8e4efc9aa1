#pragma once

#include <cstdint>
#include <limits>

#include "engine/effects/ChainEffect.h"
#include "engine/effects/DspUtil.h"

// "COMPRESSOR": adds a faint high-passed noise, boosts the input by 1 + mix,
// compresses it (threshold 0 to -30 dB, ratio 1 to 10, make-up 0 to 20 dB, all
// following the mix) and limits the result with tanh. Time constants are
// computed for 44.1 samples per millisecond.
class VinylEffect : public ChainEffect {
 public:
  VinylEffect(AudioSettings& settings, int index);

  std::string getName() override;
  // Audio thread.
  void process(FloatBuffer& buffer) override;
  // Main thread, audio stopped: back to a new effect's state, one built anew
  // and copied in.
  void reset() override;

 private:
  // Threshold, ratio, make-up and slope for the current mix.
  void updateParameters();

  struct Compressor {
    float threshold = -0.1f;      // dB
    float ratio = 1;
    float makeUp = 0;             // dB
    float attackTime = 20;        // ms
    float releaseTime = 200;      // ms
    float smoothedReduction = 0;  // dB
    float envelope = 0;           // linear detector envelope
    float envelopeCoefficient = 0.9969099760055542f;
    float follower = 0;  // dB
    float attackCoefficient = 0.998866856098175f;
    float releaseCoefficient = 0.9998866319656372f;
    float reduction = 0;  // dB, at most 0
    float slope = 0;      // 1 - 1 / ratio
  };

  Compressor core;
  float noiseLeft = 0;
  float noiseRight = 0;
  float mix = 0;
  // The mix that threshold, ratio, make-up and slope were last computed for;
  // NaN until the first frame.
  float paramsMix = std::numeric_limits<float>::quiet_NaN();
  dsp::Random random;
  // Frames are processed in chunks of kChunk.
  static constexpr size_t kChunk = 64;
  // Values of the generator drawn ahead, in the order they were drawn: they
  // are used before any newer one, so the noise is the same sequence as if
  // each were drawn when needed.
  static constexpr size_t kDrawn = 2 * kChunk;
  std::uint32_t drawn[kDrawn] = {};
  size_t drawnCount = 0;
};
