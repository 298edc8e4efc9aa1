/*
 * Checks a sine voice that adds its output into a caller's interleaved float block, moving its
 * phase and envelope on with each rendered sample. Each test builds a fresh voice, calls noteOn
 * and then render one or more times, and compares the samples against closed forms: a 100-sample
 * linear attack, a 0.999 per-sample release, and a level of 0.2 scaled by velocity. Pitch tests
 * instead measure the strongest spectral peak with peakFrequency. Later calls such as noteOff,
 * pitchBend or a second noteOn act on the state left by earlier renders, so call order matters in
 * every test.
 */
#include "engine/synth/SinVoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "support/AllocationCounter.h"
#include "support/AudioMeasure.h"

using namespace audiomeasure;

namespace {

// The voice computes its phase step against this rate whatever the device runs at, so measurements
// taken at this rate expect the exact note pitch.
constexpr double kTuningRate = 44100.0;

// The block starts zeroed because render adds into it, so the result holds only the voice's own
// signal.
std::vector<float> renderMono(SinVoice& voice, int frames) {
  std::vector<float> out(frames, 0.0f);
  voice.render(out.data(), frames, 1);
  return out;
}

// Sample n of an undisturbed note at full velocity: sin(n w) times the
// attack ramp (n + 1) / 100, capped at 1, times the output gain 0.2.
double attackSample(double hz, int n) {
  // Radians per sample; at 440 Hz this is about 0.0627.
  const double w = 2.0 * std::numbers::pi * hz / kTuningRate;
  return std::sin(n * w) * std::min(1.0, (n + 1) * 0.01) * 0.2;
}

}  // namespace

TEST(SinVoice, NoteOnSetsFrequencyGainAndStartsAtZero) {
  SinVoice voice;
  EXPECT_FALSE(voice.isActive());
  voice.noteOn(60, 127);
  EXPECT_TRUE(voice.isActive());
  EXPECT_FALSE(voice.isReleasing());
  EXPECT_EQ(voice.getNote(), 60);
  EXPECT_NEAR(voice.frequency, noteHz(60), 0.01);  // 261.63 Hz
  EXPECT_FLOAT_EQ(voice.velocityGain, 1.0f);

  // A nonzero seed shows that render adds rather than overwrites; during this one sample the
  // envelope takes its first step to (0 + 1) / 100.
  float first = 123.0f;
  voice.render(&first, 1, 1);
  EXPECT_EQ(first, 123.0f);  // sin(0): nothing added
  EXPECT_FLOAT_EQ(voice.envelope, 0.01f);
}

TEST(SinVoice, AttackRampsToFullLevelOverOneHundredSamples) {
  SinVoice voice;
  voice.noteOn(69, 127);
  // 400 samples cover the 100-sample ramp plus 300 at full level; the 2e-5 tolerance absorbs float
  // rounding against the double reference.
  const auto out = renderMono(voice, 400);
  for (int n = 0; n < 400; ++n) {
    ASSERT_NEAR(out[n], attackSample(440.0, n), 2e-5) << "sample " << n;
  }
  EXPECT_FLOAT_EQ(voice.envelope, 1.0f);
}

TEST(SinVoice, VelocityScalesTheLevel) {
  struct Case {
    int velocity;
    double peak;
  };
  // Velocity 64 gives about 0.1008, velocity 0 must be silent, and 300 must not exceed the 0.2 of
  // velocity 127.
  for (const Case c : {Case{127, 0.2}, Case{64, 0.2 * 64 / 127}, Case{1, 0.2 / 127}, Case{0, 0.0}, Case{300, 0.2}}) {
    SinVoice voice;
    voice.noteOn(69, c.velocity);
    const auto out = renderMono(voice, 2000);
    float peak = 0;
    // Samples 1000 to 1999 lie past the attack and span about ten periods of 440 Hz, so the
    // largest sample lands within 0.05 % of the amplitude.
    for (int n = 1000; n < 2000; ++n) peak = std::max(peak, std::fabs(out[n]));
    // The relative tolerance plus 1e-7 lets the velocity-0 case demand near silence.
    EXPECT_NEAR(peak, c.peak, 0.002 * c.peak + 1e-7) << "velocity " << c.velocity;
  }
}

TEST(SinVoice, ReleaseDecaysToSilenceAfterAbout4600Samples) {
  SinVoice voice;
  voice.noteOn(69, 127);
  // Rendering past the attack makes the release start from an envelope of 1.
  renderMono(voice, 200);
  voice.noteOff();
  EXPECT_TRUE(voice.isReleasing());
  EXPECT_TRUE(voice.isActive());

  // 0.999^n first drops below 0.01 at n = ceil(ln 0.01 / ln 0.999) = 4603.
  const auto out = renderMono(voice, 5000);
  const double w = 2.0 * std::numbers::pi * 440.0 / kTuningRate;
  for (int n = 0; n < 4500; n += 37) {
    // Phase runs on from sample 200, and after n + 1 release steps the envelope is 0.999^(n + 1).
    const double expected = std::sin((200 + n) * w) * std::pow(0.999, n + 1) * 0.2;
    ASSERT_NEAR(out[n], expected, 2e-4) << "sample " << n;
  }
  int lastSound = -1;
  for (int n = 0; n < 5000; ++n) {
    if (out[n] != 0.0f) lastSound = n;
  }
  // The last nonzero sample must fall within about ten samples of the 4603 figure.
  EXPECT_GE(lastSound, 4590);
  EXPECT_LE(lastSound, 4610);
  EXPECT_FALSE(voice.isActive());
  EXPECT_EQ(voice.envelope, 0.0f);
  EXPECT_EQ(voice.getNote(), 69);  // kept after the voice fell silent
}

TEST(SinVoice, MeasuredPitchFollowsTheTuningRateAtAnyDeviceRate) {
  struct Case {
    int note;
    double deviceRate;
  };
  // The oscillator steps mtof(note) x 2 pi / 44100 per sample, so at a
  // device rate R the tone is mtof(note) x R / 44100.
  for (const Case c : {Case{69, 44100}, Case{69, 48000}, Case{60, 48000}, Case{81, 44100}, Case{45, 48000}}) {
    SinVoice voice;
    voice.noteOn(c.note, 127);
    const auto out = renderMono(voice, 8192);
    const double expected = noteHz(c.note) * c.deviceRate / kTuningRate;
    // Skipping the first 200 samples keeps the attack out of the Hann window; for note 69 at 48000
    // the expected peak is 440 x 48000 / 44100 = 478.91 Hz, with about 0.24 Hz allowed.
    const double measured = peakFrequency(out.data() + 200, 7992, 1, Window::SymmetricHann, c.deviceRate, 50, 2000);
    EXPECT_NEAR(measured, expected, expected * 5e-4) << "note " << c.note << " at " << c.deviceRate;
  }
}

TEST(SinVoice, PitchBendIsInOctaves) {
  SinVoice voice;
  voice.noteOn(69, 127);
  // A bend of 1 doubles the frequency, from 440 to 880 Hz.
  voice.pitchBend(1.0f);
  auto out = renderMono(voice, 8192);
  EXPECT_NEAR(peakFrequency(out.data() + 200, 7992, 1, Window::SymmetricHann, kTuningRate, 50, 2000), 880.0, 0.5);
  // Minus half an octave gives 440 / sqrt(2) = 311.13 Hz; the whole block is measured because the
  // attack is long over.
  voice.pitchBend(-0.5f);
  out = renderMono(voice, 8192);
  EXPECT_NEAR(peakFrequency(out.data(), 8192, 1, Window::SymmetricHann, kTuningRate, 50, 2000), 440.0 / std::sqrt(2.0),
              0.3);
  voice.noteOn(69, 127);  // a new note starts unbent
  EXPECT_FLOAT_EQ(voice.bendFactor, 1.0f);
}

TEST(SinVoice, RetriggerContinuesWithoutAJump) {
  // Both voices play the same note, but only twice is triggered again after 50 samples; bit-equal
  // output afterwards shows that a repeated noteOn of the same note keeps the phase and envelope
  // where they were.
  SinVoice once, twice;
  once.noteOn(69, 127);
  twice.noteOn(69, 127);
  auto a = renderMono(once, 50);
  auto b = renderMono(twice, 50);
  twice.noteOn(69, 127);  // same note again mid-attack
  a = renderMono(once, 300);
  b = renderMono(twice, 300);
  for (int n = 0; n < 300; ++n) ASSERT_EQ(a[n], b[n]) << "sample " << n;
}

TEST(SinVoice, StereoAddsTheSameSampleToLeftAndRight) {
  // Exact equality is expected because the three voices do the same arithmetic on the same note.
  SinVoice mono, stereo, onTop;
  mono.noteOn(64, 100);
  stereo.noteOn(64, 100);
  onTop.noteOn(64, 100);
  const auto m = renderMono(mono, 1024);
  std::vector<float> s(2048, 0.0f);
  stereo.render(s.data(), 1024, 2);
  std::vector<float> existing(2048);
  // Different values per channel show that each output sample is added onto what was already
  // there.
  for (int i = 0; i < 2048; ++i) existing[i] = (i % 2 == 0) ? 0.5f : -0.25f;
  std::vector<float> added = existing;
  onTop.render(added.data(), 1024, 2);
  for (int i = 0; i < 1024; ++i) {
    ASSERT_EQ(s[2 * i], s[2 * i + 1]) << "frame " << i;
    ASSERT_EQ(s[2 * i], m[i]) << "frame " << i;
    ASSERT_EQ(added[2 * i], existing[2 * i] + m[i]) << "frame " << i;
    ASSERT_EQ(added[2 * i + 1], existing[2 * i + 1] + m[i]) << "frame " << i;
  }
}

TEST(SinVoice, OtherChannelCountsWriteOnlyTheFirstFramesSamples) {
  // With 4 channels the voice adds to sample i of the block; with no
  // channels the block holds nothing and the voice must not write.
  SinVoice four, none;
  four.noteOn(69, 127);
  none.noteOn(69, 127);
  std::vector<float> block(4 * 64, 0.0f);
  four.render(block.data(), 64, 4);
  // Only the first 64 samples, one per frame, may change; the rest of the 256 must stay zero.
  for (int i = 64; i < 4 * 64; ++i) ASSERT_EQ(block[i], 0.0f) << "sample " << i;
  // Sample 10 comes after the silent first sample, so a nonzero value proves the voice wrote
  // something.
  EXPECT_NE(block[10], 0.0f);

  std::vector<float> guard(64, 7.0f);
  none.render(guard.data(), 64, 0);
  // A negative channel count must leave the block untouched as well.
  none.render(guard.data(), 64, -2);
  for (float v : guard) ASSERT_EQ(v, 7.0f);
}

TEST(SinVoice, RenderAllocatesNothing) {
  SinVoice voice;
  std::vector<float> block(512, 0.0f);
  // The counter starts before noteOn, so noteOn, pitchBend and noteOff are checked along with both
  // renders.
  testsupport::AllocationCounter counter;
  voice.noteOn(60, 90);
  voice.render(block.data(), 256, 2);
  voice.pitchBend(0.25f);
  voice.noteOff();
  voice.render(block.data(), 256, 2);
  EXPECT_EQ(counter.count(), 0u);
}
