#pragma once

// One effect of a chain on its own, as the benchmarks measure it: a chain
// built on settings at the benchmarks' tempo and rate, the effect's amount
// set in every scene, a stereo work buffer of 256 frames, and the engine's
// sixteenth-note clock driven block by block.

#include <cstddef>
#include <vector>

#include "bench/BenchSignal.h"
#include "engine/AudioSettings.h"
#include "engine/effects/FXChain.h"

namespace benchsignal {

class EffectAlone {
 public:
  static constexpr int kFrames = 256;

  // Effect `number` with every amount at its default.
  explicit EffectAlone(int number)
      : number(number),
        chain(prepared(settings)),
        effect(*chain.effects[static_cast<size_t>(number)]) {}

  EffectAlone(const EffectAlone&) = delete;
  EffectAlone& operator=(const EffectAlone&) = delete;

  // The effect's amount in every scene (the XY mix included).
  void setAmount(float amount) {
    for (int k = 0; k < 9; ++k) settings.preset.scenes[k].values[number] = amount;
  }

  // The clock for the next block of `frames`: ticks the effect, as the
  // engine does with the transport playing, when a step falls in the block.
  void clock(int frames) {
    if (untilTick < frames) {
      effect.tick(static_cast<int>(step % 16), static_cast<int>(untilTick), true);
      ++step;
      untilTick += kSixteenth;
    }
    untilTick -= frames;
  }

  // `blocks` blocks of the looping test signal through the effect, each
  // filled into `buffer`, clocked and processed.
  void run(long blocks) {
    const std::vector<float>& signal = testSignal();
    for (long b = 0; b < blocks; ++b) {
      for (size_t i = 0; i < buffer.size(); ++i) {
        buffer[i] = signal[cursor];
        cursor = (cursor + 1) % signal.size();
      }
      clock(kFrames);
      effect.process(buffer);
    }
  }

  const int number;
  AudioSettings settings;
  FXChain chain;
  ChainEffect& effect;
  FloatBuffer buffer = FloatBuffer(static_cast<size_t>(kFrames) * 2);
  size_t cursor = 0;  // in the test signal, for run()

 private:
  static constexpr double kSixteenth = 15.0 * kRate / kTempo;

  static AudioSettings& prepared(AudioSettings& s) {
    s.tempo = static_cast<float>(kTempo);
    s.sampleRate = static_cast<float>(kRate);
    return s;
  }

  double untilTick = 0;
  long step = 0;
};

}  // namespace benchsignal
