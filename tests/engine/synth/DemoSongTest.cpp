#include "engine/synth/DemoSong.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "DemoMelodyTable.h"
#include "support/AllocationCounter.h"
#include "support/AudioMeasure.h"

using namespace audiomeasure;

namespace {

constexpr int kSilence = 8000;  // samples before the first step

int stepStart(int step) { return kSilence + step * kDemoStep; }

std::vector<float> renderStereo(DemoSong& song, int frames) {
  std::vector<float> block(static_cast<size_t>(frames) * 2, 0.0f);
  // Odd block sizes, as a device may deliver them.
  for (int done = 0; done < frames;) {
    const int n = std::min(frames - done, 313);
    song.render(block.data() + static_cast<size_t>(done) * 2, n);
    done += n;
  }
  return block;
}

// Left channel of the first 66 steps of a fresh song, rendered once.
const std::vector<float>& song66() {
  static const std::vector<float> left = [] {
    DemoSong song;
    return channel(renderStereo(song, stepStart(66)), 0);
  }();
  return left;
}

// RMS of the second difference over [from, from + n): removes the kick and
// the melody, leaving the noise of snare and hi-hat.
double noiseRms(const std::vector<float>& x, int from, int n) {
  std::vector<double> d;
  for (int i = from; i < from + n; ++i) d.push_back(static_cast<double>(x[i]) - 2.0 * x[i - 1] + x[i - 2]);
  return rms(d);
}

// The kick level of a step, fitted against the kick's own shape:
// level x 0.999^(n + 1) x sin(0.01 n) for sample n of the step.
double kickLevel(const std::vector<float>& x, int step) {
  const int start = stepStart(step);
  double num = 0, den = 0;
  for (int n = 0; n < 3000; ++n) {
    const double t = std::pow(0.999, n + 1) * std::sin(0.01 * n);
    num += x[start + n] * t;
    den += t * t;
  }
  return num / den;
}

struct ToneStart {
  int step;
  int note;  // sounding at mtof(note + 20)
};

std::vector<ToneStart> toneStarts(int steps) {
  std::vector<ToneStart> out;
  int step = 0;
  for (int i = 0; step < steps; i = (i + 1) % 37) {
    if (kDemoMelody[i][0] != 0) out.push_back({step, kDemoMelody[i][0]});
    step += std::max(1, kDemoMelody[i][1]);
  }
  return out;
}

}  // namespace

TEST(DemoSong, SilentUntilTheFirstStepThenEvery8001Samples) {
  DemoSong song;
  const auto first = renderStereo(song, kSilence);
  for (float v : first) ASSERT_EQ(v, 0.0f);
  EXPECT_EQ(song.stepCount, 0);
  const auto next = renderStereo(song, 1);
  EXPECT_NE(next[0], 0.0f);
  EXPECT_EQ(song.stepCount, 1);
  EXPECT_EQ(song.sampleInStep, 0);

  // Every step starts with a hi-hat hit: noise appears exactly at each step
  // start, after a quiet stretch.
  const auto& x = song66();
  for (int k = 0; k < 24; ++k) {
    const int start = stepStart(k);
    const double before = noiseRms(x, start - 16, 16);
    const double after = noiseRms(x, start + 2, 16);
    EXPECT_LT(before * 8, after) << "step " << k;
  }
}

TEST(DemoSong, KickFollowsItsPattern) {
  const float pattern[8] = {1, 0, 0, 1, 0, 0, 0.8f, 0};
  const auto& x = song66();
  for (int k = 0; k < 16; ++k) {
    EXPECT_NEAR(kickLevel(x, k), pattern[k % 8], 0.05) << "step " << k;
  }
}

TEST(DemoSong, SnareSoundsOnPatternPositionFourAtFullLevel) {
  const auto& x = song66();
  for (int k = 0; k < 16; ++k) {
    // Between 1000 and 3000 samples into a step the hi-hat has died away; the
    // snare's noise (level x 0.9993^n) remains.
    const double measured = noiseRms(x, stepStart(k) + 1000, 2000);
    if (k % 8 == 4) {
      EXPECT_GT(measured, 0.05) << "step " << k;
    } else {
      EXPECT_LT(measured, 0.01) << "step " << k;
    }
  }

  // Level 1: the snare is s = 0.5 s' + 0.5 e r with r uniform in -1..1
  // (variance 1/3) and e = 0.9993^(n + 1). Its second difference has the
  // impulse response 1, -1.5, 0.25 x 0.5^(k - 2) with energy 10/3, so its
  // RMS is e x sqrt(10/3 x 1/12) = e x sqrt(10) / 6.
  double meanSquareEnvelope = 0;
  for (int n = 1000; n < 3000; ++n) meanSquareEnvelope += std::pow(0.9993, 2.0 * (n + 1)) / 2000;
  const double expected = std::sqrt(10.0) / 6 * std::sqrt(meanSquareEnvelope);
  for (int k : {4, 12}) {
    EXPECT_NEAR(noiseRms(x, stepStart(k) + 1000, 2000) / expected, 1.0, 0.08) << "step " << k;
    // White noise about zero: no offset builds up in the low-passed snare.
    double mean = 0;
    for (int n = 0; n < 3000; ++n) mean += x[stepStart(k) + n] / 3000.0;
    EXPECT_NEAR(mean, 0.0, 0.03) << "step " << k;
  }
}

TEST(DemoSong, HatLevelsFollowTheirPattern) {
  // Pattern levels relative to position 0 (0.5). The snare is silenced so
  // the 0.1 hit on position 4 can be heard.
  const double pattern[8] = {0.5, 0.25, 1, 0.25, 0.1, 0.25, 1, 0.25};
  DemoSong song;
  song.snarePattern.assign(8, 0.0f);
  const auto x = channel(renderStereo(song, stepStart(32)), 0);
  double level[8] = {};
  for (int k = 0; k < 32; ++k) level[k % 8] += noiseRms(x, stepStart(k) + 2, 100);
  for (int i = 1; i < 8; ++i) {
    EXPECT_NEAR(level[i] / level[0], pattern[i] / pattern[0], 0.2 * pattern[i] / pattern[0]) << "position " << i;
  }
}

TEST(DemoSong, FirstMelodyNoteIs48AtAbout415Hz) {
  const auto& x = song66();
  // Tuned for 44100: mtof(68) = 415.3 Hz, played for two steps.
  const double hz = peakFrequency(x.data() + stepStart(0) + 500, 6000, 1, Window::SymmetricHann, kDemoRate, 150, 1200);
  EXPECT_NEAR(hz, 415.30, 0.4);
  // At a 48000 device rate the same samples sound 48000 / 44100 higher.
  const double at48 = peakFrequency(x.data() + stepStart(0) + 500, 6000, 1, Window::SymmetricHann, 48000, 150, 1200);
  EXPECT_NEAR(at48, 415.30 * 48000 / 44100, 0.5);
}

TEST(DemoSong, MelodyPlaysTheTableAndRepeatsAfter64Steps) {
  int pass = 0;
  for (const auto& e : kDemoMelody) pass += std::max(1, e[1]);
  ASSERT_EQ(pass, 64);

  const auto& x = song66();
  const auto starts = toneStarts(66);
  ASSERT_EQ(starts.back().step, 64);  // the table starts again
  ASSERT_EQ(starts.back().note, 48);
  for (const auto& s : starts) {
    const double expected = noteHz(s.note + 20);
    const double measured =
        peakFrequency(x.data() + stepStart(s.step) + 300, 4096, 1, Window::SymmetricHann, kDemoRate, 250, 650);
    EXPECT_NEAR(measured, expected, expected * 0.004) << "step " << s.step << " note " << s.note;
  }
}

TEST(DemoSong, LeftEqualsRightAndRenderAdds) {
  DemoSong song, onTop;
  renderStereo(song, stepStart(3) - 100);
  renderStereo(onTop, stepStart(3) - 100);
  std::vector<float> block(512, 0.0f);
  song.render(block.data(), 256);
  std::vector<float> existing(512);
  for (int i = 0; i < 512; ++i) existing[i] = (i % 2 == 0) ? 0.25f : -0.5f;
  std::vector<float> added = existing;
  onTop.render(added.data(), 256);
  bool sound = false;
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(block[2 * i], block[2 * i + 1]) << "frame " << i;
    ASSERT_EQ(added[2 * i], existing[2 * i] + block[2 * i]) << "frame " << i;
    ASSERT_EQ(added[2 * i + 1], existing[2 * i + 1] + block[2 * i]) << "frame " << i;
    sound = sound || block[2 * i] != 0.0f;
  }
  EXPECT_TRUE(sound);
}

TEST(DemoSong, RepeatableFiniteAndFreeOfAllocationAndSharedRandomness) {
  DemoSong a, b;
  std::vector<float> blockA(512), blockB(512);
  std::srand(99);
  const int expectedNext = std::rand();
  std::srand(99);
  testsupport::AllocationCounter counter;
  for (int k = 0; k < 600; ++k) {
    std::fill(blockA.begin(), blockA.end(), 0.0f);
    std::fill(blockB.begin(), blockB.end(), 0.0f);
    a.render(blockA.data(), 256);
    b.render(blockB.data(), 256);
    for (int i = 0; i < 512; ++i) {
      ASSERT_TRUE(std::isfinite(blockA[i]));
      ASSERT_LT(std::fabs(blockA[i]), 2.0f);
      ASSERT_EQ(blockA[i], blockB[i]);
    }
  }
  EXPECT_EQ(counter.count(), 0u);
  // The C library generator takes a lock; the song's noise must not use it.
  EXPECT_EQ(std::rand(), expectedNext);
}
