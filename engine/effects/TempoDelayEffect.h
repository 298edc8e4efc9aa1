#pragma once

#include <array>

#include "engine/effects/ChainEffect.h"
#include "engine/effects/LineMemory.h"

// "TEMPO DELAY" (tempo-synchronised): a delay with feedback 0.4 on one of
// five taps, a sixteenth, an eighth, a dotted eighth, a quarter and a half
// note; the amount picks the tap (the right channel one tap behind the left
// for most amounts) and the tap gains glide over about a thousand samples.
class TempoDelayEffect : public ChainEffect {
 public:
  // One channel's delay line with its five taps.
  class TapLine {
   public:
    static constexpr int kLength = 147000;
    static constexpr int kNumTaps = 5;
    static constexpr size_t kChunk = 256;  // frames per pass of run

    explicit TapLine(AudioSettings& settings);

    // Taps from the current tempo and rate, each limited to the line.
    void updateTaps();
    // One sample through the line; a non-finite input enters as 0.
    float process(float x);
    // One channel of the interleaved block (s[0], s[2], ...) in place with
    // the effect's mix of each frame: s = mix x process (s x mix) + (1 - mix) s,
    // exactly, but four frames at a time where no tap is shorter than that.
    void run(float* s, const float* mixes, size_t frames);
    // Empties the line (buffer and last output).
    void clear();

    LineMemory buffer;
    AudioSettings* settings = nullptr;
    std::array<int, kNumTaps> taps = {100, 100, 100, 100, 100};
    std::array<float, kNumTaps> gains = {};
    std::array<float, kNumTaps> targets = {};
    int writePosition = 0;
    float lastOutput = 0;

    // Back to a new line's state: silent, taps of 100 samples, no gains.
    void reset();
  };

  TempoDelayEffect(AudioSettings& settings, int index);

  std::string getName() override;
  void tick(int step, int offset, bool playing) override;
  // Audio thread; interleaved stereo in place. The taps follow the tempo and
  // rate of the block, whether the clock ticks or not (a stopped host).
  void process(FloatBuffer& buffer) override;
  // Touches the lines (main thread, audio stopped).
  void prepare() override;

  TapLine left;
  TapLine right;
  bool on = false;
  float mix = 0;
  // Set when the mix has faded to 0; the idle block that follows clears the
  // lines once and resets it.
  bool fadedOut = false;
  // The tempo and rate the taps were made for (0: none yet).
  float tapsTempo = 0;
  float tapsRate = 0;
  // Main thread, audio stopped: back to a new effect's state, the lines
  // silent and the taps made anew from the first block's tempo and rate.
  void reset() override;

 private:
  void followTempo();
};
