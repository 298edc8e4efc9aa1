// A new activation: TarvoFXEngine::reset takes an engine that has played back
// to what a new engine holds (every effect's lines, recordings, filters and
// glides, the clock, the gain ramp and the meter), keeping the preset, the
// parameters and what the main thread handed over.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/TarvoFXEngine.h"
#include "support/AllocationCounter.h"
#include "support/AudioMeasure.h"

namespace {

constexpr double kRate = 48000;
constexpr size_t kSecond = 48000;

// Amounts of effects 0..15 in scene 0 of the live preset.
using Amounts = std::vector<float>;

// Every effect at rest.
Amounts atRest() {
  Amounts a(16, 0.0f);
  a[1] = a[7] = a[13] = 0.5f;
  return a;
}

// Effect `index` alone, or every effect when index is -1: the unipolar ones
// at `amount`, the bipolar ones at `bipolar`.
Amounts on(int index, float amount, float bipolar) {
  Amounts a = atRest();
  for (int i = 0; i < 16; ++i) {
    if (index >= 0 && i != index) continue;
    const bool isBipolar = i == 1 || i == 7 || i == 13;
    a[static_cast<size_t>(i)] = isBipolar ? bipolar : amount;
  }
  return a;
}

void setAmounts(TarvoFXEngine& engine, const Amounts& amounts) {
  for (int i = 0; i < 16; ++i) engine.settings.preset.scenes[0].values[i] = amounts[static_cast<size_t>(i)];
}

// A host at 120 beats a minute, in blocks of changing length: playing from
// `beat` (a tick falls inside many blocks), or stopped there.
class Host {
 public:
  explicit Host(TarvoFXEngine& engine, bool playing = true, double beat = 0)
      : engine_(engine), playing_(playing), beat_(beat) {
    engine_.tempo = 120;
    engine_.sampleRate = kRate;
    engine_.playing = playing;
  }

  // Plays interleaved stereo `in`; returns the output.
  audiomeasure::Signal play(const audiomeasure::Signal& in) {
    static constexpr size_t kBlocks[] = {256, 64, 500, 1, 128, 333, 1024};
    audiomeasure::Signal out;
    out.reserve(in.size());
    FloatBuffer block, result;
    for (size_t pos = 0; pos < in.size();) {
      const size_t frames = std::min(kBlocks[blocks_++ % 7], (in.size() - pos) / 2);
      block.assign(in.begin() + static_cast<std::ptrdiff_t>(pos),
                   in.begin() + static_cast<std::ptrdiff_t>(pos + 2 * frames));
      result.assign(block.size(), 0.0f);
      engine_.beatPosition = beat_;
      engine_.process(block, result, 2);
      if (playing_) beat_ += static_cast<double>(frames) * 2.0 / kRate;  // 2 beats a second
      out.insert(out.end(), result.begin(), result.end());
      pos += 2 * frames;
    }
    return out;
  }

 private:
  TarvoFXEngine& engine_;
  bool playing_;
  double beat_;
  size_t blocks_ = 0;
};

// Noise with a 220 Hz sine, the same for every run of the same seed.
audiomeasure::Signal music(size_t frames, std::uint32_t seed) {
  audiomeasure::Signal s = audiomeasure::noise(frames, 0.2f, seed);
  for (size_t f = 0; f < frames; ++f) {
    const float sine = 0.3f * static_cast<float>(std::sin(2.0 * M_PI * 220.0 * static_cast<double>(f) / kRate));
    s[2 * f] += sine;
    s[2 * f + 1] += sine;
  }
  return s;
}

// First sample where a and b differ (as bits, but +0 and -0 alike), or -1.
long firstDifference(const audiomeasure::Signal& a, const audiomeasure::Signal& b) {
  if (a.size() != b.size()) return 0;
  for (size_t i = 0; i < a.size(); ++i)
    if (!(a[i] == b[i]) && !(std::isnan(a[i]) && std::isnan(b[i]))) return static_cast<long>(i);
  return -1;
}

}  // namespace

// An engine that played (the effects on, then faded out and cleared, then
// on again at other amounts) and was reset plays the same samples as a new
// engine with the same preset, from the same input on: every effect alone,
// and all sixteen together; with the host playing from a bar's start or from
// between two steps, and with the host stopped between two steps (no tick
// comes: what the effects make of the tempo by themselves counts).
TEST(TarvoFXEngineReset, ResetEnginePlaysAsANewOne) {
  struct Case {
    const char* name;
    int effect;  // -1: all
  };
  const Case cases[] = {{"all", -1},         {"CRUSH", 0},    {"PITCH", 1},    {"COMB", 2},
                        {"RING", 3},         {"REVERB", 4},   {"STUTTER", 5},  {"GATE", 6},
                        {"FILTER", 7},       {"CUTTER", 8},   {"REVERSE", 9},  {"DUB", 10},
                        {"TEMPO DELAY", 11}, {"TALKBOX", 12}, {"VIBROFLANGE", 13},
                        {"DIRTY", 14},       {"COMPRESSOR", 15}};
  struct Transport {
    bool playing;
    double beat;  // where the host stands after the reset
  };
  // 5.0: where the played engine's host stood when it was reset (a host that
  // reactivates the plug-in as it plays on).
  for (const Transport t :
       {Transport{true, 0.0}, Transport{true, 5.0}, Transport{true, 5.13}, Transport{false, 0.3}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (t.playing ? ", playing from " : ", stopped at ")
                                      << t.beat);
      const Amounts kept = on(c.effect, 0.6f, 0.9f);

      TarvoFXEngine played;
      {
        Host host(played);
        setAmounts(played, on(c.effect, 0.35f, 0.1f));  // the other side of the bipolar ones
        host.play(music(kSecond, 1));
        setAmounts(played, atRest());  // fades out; the delays clear their lines
        host.play(music(kSecond / 2, 2));
        setAmounts(played, kept);
        host.play(music(kSecond, 3));
      }
      played.reset();

      TarvoFXEngine fresh;
      setAmounts(fresh, kept);

      Host afterReset(played, t.playing, t.beat), asNew(fresh, t.playing, t.beat);
      const audiomeasure::Signal in = music(2 * kSecond, 4);
      const audiomeasure::Signal a = afterReset.play(in);
      const audiomeasure::Signal b = asNew.play(in);
      EXPECT_EQ(firstDifference(a, b), -1);
      EXPECT_EQ(played.settings.outputLevel.load(), fresh.settings.outputLevel.load());
      EXPECT_EQ(played.gain, fresh.gain);
    }
  }
}

// Right after a reset the gain ramp starts from 0 again and the meter reads 0,
// as in a new engine, and the first block sounds as a new engine's.
TEST(TarvoFXEngineReset, GainRampAndMeterStartFromZero) {
  TarvoFXEngine engine, fresh;
  Host host(engine);
  host.play(music(kSecond / 4, 5));
  ASSERT_GT(engine.gain, 0.3f);
  ASSERT_GT(engine.settings.outputLevel.load(), 0.01f);
  engine.reset();
  EXPECT_EQ(engine.gain, 0.0f);
  EXPECT_EQ(engine.settings.outputLevel.load(), 0.0f);

  Host afterReset(engine), asNew(fresh);
  const audiomeasure::Signal in = audiomeasure::constant(0.5f, 64);
  const audiomeasure::Signal a = afterReset.play(in);
  EXPECT_EQ(firstDifference(a, asNew.play(in)), -1);
  EXPECT_GT(a[0], 0.0f);
  EXPECT_LT(a[0], 0.01f);  // the ramp's first step
}

// What the user and the host set is kept: the preset and its scenes, the
// order, the parameters' values, a preset, scene and order handed over and
// not yet taken (the next block takes them).
TEST(TarvoFXEngineReset, KeepsThePresetTheParametersAndTheHandOvers) {
  TarvoFXEngine engine;
  TFXPreset& live = engine.settings.preset;
  for (int k = 0; k < 8; ++k)
    for (int i = 0; i < 16; ++i) live.scenes[k].values[i] = 0.05f * static_cast<float>(k + i % 5);
  for (int i = 0; i < 16; ++i) live.order[i] = (i * 5) % 16;
  live.holding = true;
  engine.applyHostParameter(3, 0.75f);
  engine.applyHostParameter(TarvoFXEngine::kParameterVolume, 0.6f);
  Host host(engine);
  host.play(music(kSecond / 8, 6));

  // Handed over by the main thread while the audio still ran.
  engine.isRunning = [] { return true; };
  engine.selectScene(2);
  std::array<int, 16> reversed{};
  for (int i = 0; i < 16; ++i) reversed[static_cast<size_t>(i)] = 15 - i;
  ASSERT_TRUE(engine.handOverOrder(reversed));

  std::vector<std::uint8_t> before, after;
  engine.serialize(before);
  std::vector<float> parameters;
  for (auto& p : engine.params) parameters.push_back(p->value.load());

  engine.reset();
  engine.serialize(after);
  EXPECT_EQ(std::string(after.begin(), after.end()), std::string(before.begin(), before.end()));
  for (size_t i = 0; i < engine.params.size(); ++i) EXPECT_EQ(engine.params[i]->value.load(), parameters[i]) << i;
  EXPECT_NE(live.currScene, 2);
  EXPECT_TRUE(engine.orderWaiting());

  host.play(music(64, 7));
  EXPECT_EQ(live.currScene, 2);
  EXPECT_EQ(live.order[0], 15);
  EXPECT_FALSE(engine.orderWaiting());
}

// The reset runs on the main thread and may allocate there; the blocks after
// it allocate nothing, with every effect on.
TEST(TarvoFXEngineReset, ProcessAfterResetAllocatesNothing) {
  TarvoFXEngine engine;
  setAmounts(engine, on(-1, 0.8f, 0.9f));
  Host host(engine);
  host.play(music(kSecond / 2, 8));  // the largest block sizes every buffer
  engine.reset();
  engine.prepareToPlay();

  const audiomeasure::Signal in = music(kSecond / 2, 9);
  FloatBuffer block(2 * 1024), result(2 * 1024);
  size_t counted = 0;
  {
    testsupport::AllocationCounter counter;
    double beat = 0;
    for (size_t pos = 0; pos + block.size() <= in.size(); pos += block.size()) {
      std::copy(in.begin() + static_cast<std::ptrdiff_t>(pos),
                in.begin() + static_cast<std::ptrdiff_t>(pos + block.size()), block.begin());
      engine.beatPosition = beat;
      beat += 1024.0 * 2.0 / kRate;
      engine.process(block, result, 2);
    }
    counted = counter.count();
  }
  EXPECT_EQ(counted, 0u);
}

// The warm-up a host's activation makes after the reset (prepareToPlay)
// changes no sample: with every effect on, an engine warmed up between
// blocks plays what one never warmed up plays.
TEST(TarvoFXEngineReset, PrepareToPlayChangesNoSample) {
  TarvoFXEngine warmed, plain;
  setAmounts(warmed, on(-1, 1.0f, 0.25f));
  setAmounts(plain, on(-1, 1.0f, 0.25f));
  Host a(warmed), b(plain);
  for (std::uint32_t piece = 0; piece < 8; ++piece) {
    warmed.prepareToPlay();
    const audiomeasure::Signal in = music(kSecond / 8, 10 + piece);
    EXPECT_EQ(firstDifference(a.play(in), b.play(in)), -1) << "piece " << piece;
  }
}
