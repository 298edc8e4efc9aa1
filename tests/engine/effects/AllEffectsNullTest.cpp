#include <gtest/gtest.h>

#include "engine/AudioSettings.h"
#include "engine/effects/FXChain.h"
#include "support/AudioMeasure.h"

using namespace audiomeasure;

namespace {

// Runs the whole chain on `in` in blocks of varying size, in the preset's
// order, with a sixteenth-note clock at the settings' tempo and rate.
class ChainRunner {
 public:
  explicit ChainRunner(AudioSettings& settings) : settings_(settings), chain_(settings) {}

  FXChain& chain() { return chain_; }

  Signal run(const Signal& in) {
    static constexpr size_t kBlocks[] = {256, 64, 500, 1, 128, 333};
    Signal out;
    out.reserve(in.size());
    FloatBuffer block;
    size_t pos = 0;
    while (pos < in.size()) {
      const size_t frames = std::min(kBlocks[blockIndex_++ % 6], (in.size() - pos) / 2);
      block.assign(in.begin() + static_cast<std::ptrdiff_t>(pos),
                   in.begin() + static_cast<std::ptrdiff_t>(pos + 2 * frames));
      tick(frames);
      for (int i = 0; i < TFXPreset::kNumEffects; ++i)
        chain_.effects[static_cast<size_t>(settings_.preset.order[i])]->process(block);
      out.insert(out.end(), block.begin(), block.end());
      pos += 2 * frames;
    }
    return out;
  }

 private:
  void tick(size_t frames) {
    const double stepFrames = settings_.sampleRate * 60.0 / settings_.tempo / 4.0;
    const double end = frame_ + static_cast<double>(frames);
    double next = std::ceil(frame_ / stepFrames) * stepFrames;
    if (next < end) {
      const int step = static_cast<int>(std::llround(next / stepFrames)) % 16;
      for (auto& fx : chain_.effects) fx->tick(step, static_cast<int>(next - frame_), true);
    }
    frame_ = end;
  }

  AudioSettings& settings_;
  FXChain chain_;
  size_t blockIndex_ = 0;
  double frame_ = 0;
};

void setAll(AudioSettings& settings, FXChain& chain, bool on) {
  for (auto& fx : chain.effects) {
    const float rest = fx->restValue();
    settings.preset.scenes[0].values[fx->index] = on ? (fx->isBipolar() ? 0.9f : 0.8f) : rest;
  }
}

}  // namespace

// Every effect switched on and back to rest: once the fades are over, the
// chain passes the signal bit for bit, whatever the effects went through.
TEST(AllEffectsNull, ChainReturnsToBitExactPassThroughAfterUse) {
  AudioSettings settings;
  settings.sampleRate = 48000.0f;
  ChainRunner runner(settings);
  ASSERT_EQ(runner.chain().effects.size(), 16u);
  const Signal probe = noise(48000, 0.5f, 4242u);

  setAll(settings, runner.chain(), false);
  runner.run(silence(48000));  // start-up fades (COMB, DUB)
  EXPECT_TRUE(bitIdentical(runner.run(probe), probe)) << "at rest from construction";

  for (int round = 0; round < 2; ++round) {
    setAll(settings, runner.chain(), true);
    const Signal used = runner.run(noise(96000, 0.5f, 17u + round));
    EXPECT_FALSE(bitIdentical(used, noise(96000, 0.5f, 17u + round)));
    setAll(settings, runner.chain(), false);
    runner.run(noise(3 * 48000, 0.5f, 99u));  // every fade ends well within this
    EXPECT_TRUE(bitIdentical(runner.run(probe), probe)) << "round " << round;
  }
}

// Each effect alone, switched on and back to rest, then bit exact: so a fault
// is pinned on the effect that has it.
TEST(AllEffectsNull, EachEffectReturnsToBitExactPassThrough) {
  const Signal probe = noise(24000, 0.5f, 4242u);
  for (int index = 0; index < TFXPreset::kNumEffects; ++index) {
    AudioSettings settings;
    settings.sampleRate = 48000.0f;
    ChainRunner runner(settings);
    setAll(settings, runner.chain(), false);
    const auto& fx = runner.chain().effects[static_cast<size_t>(index)];
    runner.run(silence(48000));
    settings.preset.scenes[0].values[index] = fx->isBipolar() ? 0.1f : 1.0f;
    runner.run(noise(48000, 0.5f, 5u));
    settings.preset.scenes[0].values[index] = fx->restValue();
    runner.run(noise(3 * 48000, 0.5f, 6u));
    EXPECT_TRUE(bitIdentical(runner.run(probe), probe)) << fx->getName();
  }
}

// An empty block is accepted by every effect.
TEST(AllEffectsNull, EmptyBlocksAreAccepted) {
  AudioSettings settings;
  FXChain chain(settings);
  setAll(settings, chain, true);
  FloatBuffer empty;
  for (auto& fx : chain.effects) fx->process(empty);
  EXPECT_TRUE(empty.empty());
}
