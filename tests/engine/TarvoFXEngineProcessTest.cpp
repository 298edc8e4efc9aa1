// The engine's audio path: the sixteenth-note clock, the gain ramp and meter,
// what reaches the effects, and the real-time rules of `process`.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "EngineTestDoubles.h"
#include "engine/TarvoFXEngine.h"
#include "support/AllocationCounter.h"
#include "support/StreamCapture.h"

using enginetest::Journal;

namespace {

struct ClockCase {
  double beat;
  double tempo;
  double rate;
  int frames;
  bool ticked;
  int step;
  int offsetLo, offsetHi;  // the exact distance may round either way
};

// One block at a beat position; returns the ticks it gave.
std::vector<enginetest::Tick> ticksAt(TarvoFXEngine& engine, Journal& journal, double beat,
                                      int frames) {
  journal.clear();
  engine.beatPosition = beat;
  FloatBuffer in(static_cast<size_t>(frames) * 2), out(static_cast<size_t>(frames) * 2);
  engine.process(in, out, 2);
  return journal.ticks;
}

// The steady gain of a scene volume: 42 v - 36 dB, faded to silence below 0.01.
double targetGain(double v) {
  double t = std::pow(10.0, (42.0 * v - 36.0) / 20.0);
  if (v < 0.01) t *= v / 0.01;
  return t;
}

}  // namespace

// At 120 beats per minute and 48 kHz a sixteenth lasts 6000 samples.
TEST(TarvoFXEngine, SixteenthClockSchedule) {
  const ClockCase cases[] = {
      {2.0, 120, 48000, 256, true, 8, 0, 0},            // on a sixteenth: offset 0
      {2.1, 120, 48000, 256, false, 0, 0, 0},           // next one 3600 samples away
      {2.2421875, 120, 48000, 256, true, 9, 187, 187},  // 0.03125 x 6000 = 187.5 away
      {3.99, 120, 48000, 256, true, 0, 239, 240},       // 15.96: the bar wraps to step 0
      {3.75, 120, 48000, 256, true, 15, 0, 0},
      {0.24, 120, 44100, 256, true, 1, 220, 220},       // 0.04 x 5512.5 = 220.5
      {0.2421875, 90, 48000, 1024, true, 1, 249, 250},  // 0.03125 x 8000 = 250
      {-0.25, 120, 48000, 256, true, 15, 0, 0},         // before zero: the previous bar
      {-0.01, 120, 48000, 256, true, 0, 239, 240},      // -0.04: step 0 is 240 away
      {-0.1, 120, 48000, 256, false, 0, 0, 0},          // -0.4: 3600 away
      {-1.7578125, 120, 48000, 256, true, 9, 187, 187}, // -7.03125: step -7 = 9, 187.5 away
      {0.0, 120, 48000, 0, true, 0, 0, 0},              // an empty block on a sixteenth
      {0.01, 120, 48000, 0, false, 0, 0, 0},
  };
  for (const ClockCase& c : cases) {
    TarvoFXEngine engine;
    Journal journal;
    enginetest::installRecorders(engine, journal);
    engine.tempo = c.tempo;
    engine.sampleRate = c.rate;
    engine.playing = true;
    const auto ticks = ticksAt(engine, journal, c.beat, c.frames);
    SCOPED_TRACE(testing::Message() << "beat " << c.beat << " tempo " << c.tempo);
    if (!c.ticked) {
      EXPECT_TRUE(ticks.empty());
      continue;
    }
    ASSERT_EQ(ticks.size(), 16u);
    for (int i = 0; i < 16; ++i) {
      const auto& t = ticks[static_cast<size_t>(i)];
      EXPECT_EQ(t.effect, i);
      EXPECT_EQ(t.step, c.step);
      EXPECT_GE(t.offset, c.offsetLo);
      EXPECT_LE(t.offset, c.offsetHi);
      EXPECT_TRUE(t.playing);
    }
  }
}

// A host advancing the beat every block: starting at 2.1, the sixteenth at
// 2.25 (step 9) lies 3600 samples ahead and is ticked once, in the block that
// holds it, at its place inside that block.
TEST(TarvoFXEngine, ClockFollowsAnAdvancingBeat) {
  TarvoFXEngine engine;
  Journal journal;
  enginetest::installRecorders(engine, journal);
  const int frames = 256;
  std::vector<long> ticksAtSample;
  for (int block = 0; block < 45; ++block) {
    const double beat = 2.1 + block * frames / 24000.0;
    for (const auto& t : ticksAt(engine, journal, beat, frames)) {
      if (t.effect != 0) continue;
      ticksAtSample.push_back(block * frames + t.offset);
      EXPECT_EQ(t.step, ticksAtSample.size() == 1 ? 9 : 10);
      EXPECT_FALSE(t.playing);
    }
  }
  ASSERT_EQ(ticksAtSample.size(), 2u);  // 2.25 and 2.5; 2.75 lies beyond 45 blocks
  EXPECT_NEAR(ticksAtSample[0], 3600, 1);
  EXPECT_NEAR(ticksAtSample[1], 3600 + 6000, 1);
}

TEST(TarvoFXEngine, FaultyTempoRateAndPositionNeverReachTheEffects) {
  TarvoFXEngine engine;
  Journal journal;
  enginetest::installRecorders(engine, journal);
  engine.tempo = 120;
  engine.sampleRate = 48000;
  engine.playing = true;  // a stopped host that jumps ticks only a step it lands on
  ticksAt(engine, journal, 0.5, 64);
  EXPECT_EQ(engine.settings.tempo, 120.0f);
  EXPECT_EQ(engine.settings.sampleRate, 48000.0f);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (double bad : {nan, inf, -inf, 0.0, -120.0, 1e300, 1e-300}) {
    engine.tempo = bad;
    engine.sampleRate = bad;
    ticksAt(engine, journal, 2.0, 256);  // back before the step, so that it is ticked again
    // 187.5 samples before step 9 at the last good tempo and rate.
    const auto ticks = ticksAt(engine, journal, 2.2421875, 256);
    EXPECT_EQ(engine.settings.tempo, 120.0f) << bad;
    EXPECT_EQ(engine.settings.sampleRate, 48000.0f) << bad;
    ASSERT_EQ(ticks.size(), 16u) << bad;
    EXPECT_EQ(ticks[0].offset, 187) << bad;
  }
  engine.tempo = 120;
  engine.sampleRate = 48000;
  for (double beat : {nan, inf, -inf}) EXPECT_TRUE(ticksAt(engine, journal, beat, 256).empty());
  for (double beat : {1e300, -1e300, 4.5e15 + 0.5}) {
    for (const auto& t : ticksAt(engine, journal, beat, 256)) {
      EXPECT_GE(t.step, 0);
      EXPECT_LE(t.step, 15);
    }
  }
}

// Output frame k carries the gain after k + 1 steps of g = 0.99 g + 0.01 T,
// that is T (1 - 0.99^(k+1)), starting from 0 at construction.
TEST(TarvoFXEngine, GainRampFollowsItsClosedForm) {
  for (float volume : {1.0f, 0.857f, 0.5f, 0.005f, 0.0f}) {
    TarvoFXEngine engine;
    Journal journal;
    enginetest::installRecorders(engine, journal);
    engine.settings.preset.scenes[0].volume = volume;
    const double target = targetGain(volume);
    long frame = 0;
    for (int block = 0; block < 8; ++block) {
      FloatBuffer in = enginetest::constantBlock(512, 1.0f), out(512);
      engine.process(in, out, 2);
      for (int f = 0; f < 256; ++f, ++frame) {
        const double expected = target * (1.0 - std::pow(0.99, static_cast<double>(frame + 1)));
        ASSERT_NEAR(out[2 * f], expected, 1e-5 * target + 1e-9) << volume << " frame " << frame;
        ASSERT_EQ(out[2 * f + 1], out[2 * f]);
      }
    }
    EXPECT_NEAR(engine.gain, target, 1e-5 * target + 1e-9) << volume;
  }
  // The worked values: +6 dB, about 0 dB, and -35.79 dB halved.
  EXPECT_NEAR(targetGain(1.0), 1.99526, 1e-5);
  EXPECT_NEAR(targetGain(0.857f), 0.9993, 1e-4);
  EXPECT_NEAR(targetGain(0.005f), std::pow(10.0, -35.79 / 20.0) * 0.5, 1e-6);
}

TEST(TarvoFXEngine, MonoAndStereoShareTheGainCurve) {
  TarvoFXEngine mono, stereo;
  Journal j1, j2;
  enginetest::installRecorders(mono, j1);
  enginetest::installRecorders(stereo, j2);
  for (int block = 0; block < 4; ++block) {
    FloatBuffer inM(300), outM(300), inS(600), outS(600);
    for (int f = 0; f < 300; ++f) {
      const float v = std::sin(0.05f * static_cast<float>(block * 300 + f));
      inM[f] = v;
      inS[2 * f] = inS[2 * f + 1] = v;
    }
    mono.process(inM, outM, 1);
    stereo.process(inS, outS, 2);
    for (int f = 0; f < 300; ++f) ASSERT_EQ(outM[f], outS[2 * f]) << block << " " << f;
    // Effects are always given two channels, whatever the block holds.
    EXPECT_EQ(mono.workBuffer.size(), 600u);
  }
  EXPECT_EQ(mono.settings.outputLevel, stereo.settings.outputLevel);
}

// With the gain at rest on T, a constant output c drives the meter up as
// c (1 - 0.991^n) and silence lets it fall as L 0.9997^n.
TEST(TarvoFXEngine, MeterRisesFastAndFallsSlowly) {
  TarvoFXEngine engine;
  Journal journal;
  enginetest::installRecorders(engine, journal);
  engine.settings.preset.scenes[0].volume = 1.0f;
  engine.gain = 0.0f;
  {  // settle the gain on silence
    FloatBuffer in(8192), out(8192);
    engine.process(in, out, 2);
  }
  EXPECT_EQ(engine.settings.outputLevel, 0.0f);
  const double c = 0.25 * engine.gain;

  FloatBuffer in = enginetest::constantBlock(200, 0.25f), out(200);
  engine.process(in, out, 2);  // 100 frames
  EXPECT_NEAR(engine.settings.outputLevel, c * (1.0 - std::pow(0.991, 100)), 1e-5);
  const float peak = engine.settings.outputLevel;

  FloatBuffer silence(2000), out2(2000);
  engine.process(silence, out2, 2);  // 1000 frames
  EXPECT_NEAR(engine.settings.outputLevel, peak * std::pow(0.9997, 1000), 1e-5);
}

TEST(TarvoFXEngine, OtherChannelCountsLeaveTheOutputAlone) {
  TarvoFXEngine engine;
  Journal journal;
  enginetest::installRecorders(engine, journal);
  for (int channels : {0, 3, -2}) {
    FloatBuffer in = enginetest::constantBlock(96, 1.0f), out = enginetest::constantBlock(96, 7.0f);
    engine.process(in, out, channels);
    for (float v : out) EXPECT_EQ(v, 7.0f);
    EXPECT_EQ(engine.gain, 0.0f);
    EXPECT_TRUE(journal.processed.empty());
  }
  // An output shorter than the input is filled as far as it goes.
  FloatBuffer in = enginetest::constantBlock(512, 1.0f), out(100);
  engine.process(in, out, 2);
  EXPECT_EQ(out.size(), 100u);
  EXPECT_GT(out[99], 0.0f);
}

TEST(TarvoFXEngine, NonFiniteInputNeverReachesTheEffects) {
  TarvoFXEngine engine;
  Journal journal;
  enginetest::installRecorders(engine, journal);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (int channels : {1, 2}) {
    FloatBuffer in = enginetest::constantBlock(64, 0.5f), out(64);
    in[0] = nan;
    in[5] = inf;
    in[10] = -inf;
    in[11] = -nan;
    engine.process(in, out, channels);
    EXPECT_FALSE(journal.sawNonFinite) << channels;
    for (float v : out) EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_TRUE(std::isfinite(engine.gain));
    EXPECT_TRUE(std::isfinite(engine.settings.outputLevel));
  }
}

TEST(TarvoFXEngine, HugeFiniteInputIsLimitedAndLeavesTheEffectsSound) {
  // Every effect at rest, half way and fully on, and the Init preset with RING
  // at 0.6875 (what a host's fuzzed automation reached), each fed blocks of
  // samples near the float limit, then silence.
  std::vector<std::vector<float>> sceneAmounts = {
      std::vector<float>(16, 0.0f), std::vector<float>(16, 0.5f), std::vector<float>(16, 1.0f)};
  const TFXScene init;
  std::vector<float> ring(std::begin(init.values), std::end(init.values));
  ring[3] = 0.6875f;
  sceneAmounts.push_back(ring);
  for (const auto& amounts : sceneAmounts) {
    for (int channels : {1, 2}) {
      TarvoFXEngine engine;
      engine.isRunning = [] { return false; };
      for (int i = 0; i < 16; ++i) engine.settings.preset.scenes[0].values[i] = amounts[i];
      const size_t samples = 512 * static_cast<size_t>(channels);
      FloatBuffer in(samples), out(samples);
      for (size_t i = 0; i < samples; ++i)
        in[i] = (i % 3 == 0 ? -1.0f : 1.0f) * 1.5e37f / static_cast<float>(1 + i % 7);
      bool finite = true;
      for (int block = 0; block < 8; ++block) {
        engine.process(in, out, channels);
        for (float v : out) finite = finite && std::isfinite(v);
      }
      FloatBuffer silence(samples);
      for (int block = 0; block < 8; ++block) {
        engine.process(silence, out, channels);
        for (float v : out) finite = finite && std::isfinite(v);
      }
      EXPECT_TRUE(finite) << "amount " << amounts[0] << ", RING " << amounts[3] << ", "
                          << channels << " channels";
      EXPECT_TRUE(std::isfinite(engine.settings.outputLevel));
    }
  }
}

namespace {
class NaNEffect : public ChainEffect {
 public:
  using ChainEffect::ChainEffect;
  std::string getName() override { return "NAN"; }
  void process(FloatBuffer& b) override {
    for (float& v : b) v = std::numeric_limits<float>::quiet_NaN();
  }
};
}  // namespace

TEST(TarvoFXEngine, AFaultyEffectCannotFreezeTheMeter) {
  TarvoFXEngine engine;
  Journal journal;
  enginetest::installRecorders(engine, journal);
  engine.fx.effects[4] = std::make_shared<NaNEffect>(engine.settings, 4);
  FloatBuffer in = enginetest::constantBlock(64, 0.5f), out(64);
  engine.process(in, out, 2);
  EXPECT_EQ(engine.settings.outputLevel, 0.0f);
  EXPECT_TRUE(std::isfinite(engine.gain));
  engine.fx.effects[4] = std::make_shared<enginetest::RecordingEffect>(engine.settings, 4, "REVERB",
                                                                      false, journal);
  engine.process(in, out, 2);
  EXPECT_GT(engine.settings.outputLevel, 0.0f);
}

#if defined(__x86_64__) || defined(__i386__)
TEST(TarvoFXEngine, DenormalsAreFlushedForTheBlockOnly) {
  TarvoFXEngine engine;
  Journal journal;
  enginetest::installRecorders(engine, journal);
  const unsigned before = _mm_getcsr() & ~0x8040u;
  _mm_setcsr(before);
  FloatBuffer in(64), out(64);
  in[0] = 1e-40f;  // a denormal
  engine.process(in, out, 2);
  EXPECT_EQ(journal.csr & 0x8040u, 0x8040u);  // FTZ and DAZ inside the effects
  EXPECT_EQ(_mm_getcsr(), before);            // and the caller's mode afterwards
}
#endif

// The real effect chain, every effect on and the clock running, hand-overs
// adopted on the way: after one block of the largest size nothing allocates
// and nothing is logged, whatever the block size.
TEST(TarvoFXEngine, ProcessAllocatesNothingAndLogsNothing) {
  TarvoFXEngine engine;
  TFXPreset& live = engine.settings.preset;
  for (int k = 0; k < 8; ++k)
    for (int i = 0; i < 16; ++i) live.scenes[k].values[i] = (i == 1 || i == 13) ? 1.0f : 0.8f;
  live.scenes[0].values[7] = 0.25f;
  engine.playing = true;
  engine.isRunning = [] { return true; };
  std::vector<std::uint8_t> doc;
  live.serialize(doc);

  double beat = 0;
  auto run = [&](int frames) {
    FloatBuffer in(static_cast<size_t>(frames) * 2), out(in.size());
    for (size_t i = 0; i < in.size(); ++i) in[i] = 0.25f * std::sin(0.01f * static_cast<float>(i));
    FloatBuffer mono(static_cast<size_t>(frames)), monoOut(mono.size());
    size_t counted = 0;
    {
      testsupport::AllocationCounter counter;
      for (int block = 0; block < 4; ++block) {
        engine.beatPosition = beat;
        beat += frames / 24000.0;
        engine.process(in, out, 2);
      }
      engine.process(mono, monoOut, 1);
      counted = counter.count();
    }
    return counted;
  };

  run(4096);  // warm-up: the largest block sizes every buffer
  testsupport::LogCapture log;
  for (int frames : {1, 64, 256, 1024, 4096}) {
    // Hand-overs from the main thread, prepared outside the counted blocks.
    engine.deserialize(doc);
    engine.selectScene(3);
    std::array<int, 16> reversed{};
    for (int i = 0; i < 16; ++i) reversed[static_cast<size_t>(i)] = 15 - i;
    engine.handOverOrder(reversed);
    live.x = 0.3f;
    live.xyDirty = true;
    EXPECT_EQ(run(frames), 0u) << frames << " frames";
  }
  EXPECT_EQ(log.text(), "");
  EXPECT_FALSE(engine.presetWaiting());
}
