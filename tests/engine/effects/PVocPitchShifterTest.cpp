#include "engine/effects/PVocPitchShifter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

constexpr long kN = 2048;
// A sample enters the input FIFO at N - N/O and is complete in the output
// only after O frames, N samples later: the output FIFO hands out what the
// last of those frames finished.
constexpr long kLatency = kN;
// Four overlapping Hann frames, each windowed twice, sum to 1.5 at any point.
constexpr double kUnityRatioGain = 1.5;

// Three tones up to 12 kHz (high bins turn their phase fastest), made by
// rotating phasors so that minutes of signal cost little.
class TestSignal {
 public:
  double next() {
    double v = 0;
    for (int t = 0; t < 3; ++t) {
      v += amp[t] * im[t];
      const double r = re[t] * cr[t] - im[t] * ci[t];
      im[t] = re[t] * ci[t] + im[t] * cr[t];
      re[t] = r;
    }
    return v;
  }

 private:
  static constexpr double hz[3] = {440, 3000, 12000};
  static constexpr double amp[3] = {0.3, 0.2, 0.1};
  double re[3] = {1, std::cos(1.0), std::cos(2.0)};
  double im[3] = {0, std::sin(1.0), std::sin(2.0)};
  double cr[3] = {std::cos(2 * std::numbers::pi * hz[0] / 44100), std::cos(2 * std::numbers::pi * hz[1] / 44100),
                  std::cos(2 * std::numbers::pi * hz[2] / 44100)};
  double ci[3] = {std::sin(2 * std::numbers::pi * hz[0] / 44100), std::sin(2 * std::numbers::pi * hz[1] / 44100),
                  std::sin(2 * std::numbers::pi * hz[2] / 44100)};
};

// Feeds the shifter (ratio 1) with the test signal up to sample `to` and
// returns the ratio, in dB, of the expected signal (1.5 x the input N
// samples earlier) to the residual over the last second.
class UnityRun {
 public:
  UnityRun() : shifter(std::make_unique<PVocPitchShifter>()), buffer(4096), history(kHistory) {}

  double runTo(long to) {
    double signal = 0, residual = 0;
    const long measureFrom = to - 44100;
    while (position < to) {
      const long n = std::min<long>(4096, to - position);
      for (long i = 0; i < n; ++i) {
        const double x = source.next();
        history[(position + i) % kHistory] = x;
        buffer[i] = static_cast<float>(x);
      }
      shifter->vox2PitchShift(1.0f, n, kN, 4, 44100, buffer.data(), buffer.data());
      for (long i = 0; i < n; ++i) {
        const long at = position + i;
        if (at < measureFrom || at < kLatency) continue;
        const double want = kUnityRatioGain * history[(at - kLatency) % kHistory];
        signal += want * want;
        residual += (buffer[i] - want) * (buffer[i] - want);
      }
      position += n;
    }
    return 10 * std::log10(signal / residual);
  }

  // Feeds samples that are not part of the test signal (the signal skips them).
  void inject(std::vector<float> samples) {
    shifter->vox2PitchShift(1.0f, static_cast<long>(samples.size()), kN, 4, 44100, samples.data(),
                            samples.data());
    for (size_t i = 0; i < samples.size(); ++i) history[(position + i) % kHistory] = 0;
    position += static_cast<long>(samples.size());
  }

  static constexpr long kHistory = 8192;
  std::unique_ptr<PVocPitchShifter> shifter;
  std::vector<float> buffer;
  std::vector<double> history;
  TestSignal source;
  long position = 0;
};

}  // namespace

// At ratio 1 the shifter is a pure delay of N samples with gain 1.5;
// this holds after a run at another frame size (the output position restarts).
TEST(PVocPitchShifter, ImpulseAtRatioOneReturnsAfterTheLatency) {
  for (bool sizeChange : {false, true}) {
    auto shifter = std::make_unique<PVocPitchShifter>();
    if (sizeChange) {
      std::vector<float> zeros(1024 + 300, 0.0f);
      shifter->vox2PitchShift(1.0f, static_cast<long>(zeros.size()), 1024, 4, 44100, zeros.data(),
                              zeros.data());
    }
    std::vector<float> x(8192, 0.0f);
    x[100] = 1.0f;
    shifter->vox2PitchShift(1.0f, 8192, kN, 4, 44100, x.data(), x.data());
    for (int i = 0; i < 512; ++i) ASSERT_EQ(x[i], 0.0f) << i;  // one step of silence
    for (int i = 0; i < 8192; ++i) {
      if (i == 100 + kLatency) {
        EXPECT_NEAR(x[i], kUnityRatioGain, 2e-3);
      } else {
        ASSERT_NEAR(x[i], 0.0f, 2e-3) << "sample " << i << (sizeChange ? " after 1024" : "");
      }
    }
  }
}

// The accumulated synthesis phase must not drift over long play.
TEST(PVocPitchShifter, StaysPreciseOverMinutesOfPlay) {
#if defined(TARVO_SANITIZE)
  const long longRun = 44100L * 60;
#else
  const long longRun = 44100L * 600;
#endif
  UnityRun run;
  const double early = run.runTo(2 * 44100);
  EXPECT_GT(early, 50.0);
  const double late = run.runTo(longRun);
  EXPECT_GT(late, early - 3.0) << "after " << longRun / 44100 << " s";
}

TEST(PVocPitchShifter, RecoversFromNonFiniteInput) {
  UnityRun run;
  run.runTo(44100);
  run.inject({NAN, INFINITY, -INFINITY, 1e38f, -1e38f, NAN});
  EXPECT_GT(run.runTo(3 * 44100), 50.0);
}

TEST(PVocPitchShifter, RefusesUnusableFrameSizesByPassingThrough) {
  auto shifter = std::make_unique<PVocPitchShifter>();
  for (long n : {0L, 1000L, 8L, 16384L, -2048L, LONG_MAX}) {
    std::vector<float> x = {0.1f, 0.2f, 0.3f};
    std::vector<float> y(3, 9.0f);
    shifter->vox2PitchShift(2.0f, 3, n, 4, 44100, x.data(), y.data());
    EXPECT_EQ(y, x) << n;
  }
}

// The output depends only on the samples, not on how they are cut into
// calls: in place or into another array, in pieces that end on, just short
// of and across frame boundaries, at ratios that spread bins apart (up),
// pile them together (down) and leave them (1).
TEST(PVocPitchShifter, OutputDoesNotDependOnHowTheInputIsCut) {
  constexpr long kTotal = 6 * kN + 77;
  std::vector<float> input(kTotal);
  TestSignal source;
  for (float& v : input) v = static_cast<float>(source.next());
  for (float ratio : {0.5f, 0.7937f, 1.0f, 1.4983f, 2.0f}) {
    auto whole = std::make_unique<PVocPitchShifter>();
    std::vector<float> reference = input;
    whole->vox2PitchShift(ratio, kTotal, kN, 4, 44100, reference.data(), reference.data());
    for (long piece : {1L, 7L, 511L, 512L, 513L, 4096L}) {
      for (bool inPlace : {false, true}) {
        auto cut = std::make_unique<PVocPitchShifter>();
        std::vector<float> in = input, out(kTotal, 9.0f);
        for (long at = 0; at < kTotal; at += piece) {
          const long n = std::min(piece, kTotal - at);
          float* target = inPlace ? in.data() + at : out.data() + at;
          cut->vox2PitchShift(ratio, n, kN, 4, 44100, in.data() + at, target);
        }
        EXPECT_EQ(inPlace ? in : out, reference) << "ratio " << ratio << ", pieces of " << piece;
      }
    }
  }
}

// The portable build of the frame and the transform (what a processor
// without AVX2 runs) shifts exactly as the build this processor runs, at
// ratios down, at 1 and up, from a start in silence through a click and
// tones.
TEST(PVocPitchShifter, PortableBuildShiftsBitForBitAsTheChosenBuild) {
  constexpr long kTotal = 8 * kN;
  std::vector<float> input(kTotal, 0.0f);
  TestSignal source;
  for (long i = kN; i < kTotal; ++i) input[i] = static_cast<float>(source.next());
  input[kN / 2] = 0.9f;
  for (float ratio : {0.5f, 1.0f, 1.4983f, 2.0f}) {
    auto chosen = std::make_unique<PVocPitchShifter>();
    auto portable = std::make_unique<PVocPitchShifter>(false);
    std::vector<float> a(kTotal), b(kTotal);
    for (long at = 0; at < kTotal; at += 333) {
      const long n = std::min(333L, kTotal - at);
      chosen->vox2PitchShift(ratio, n, kN, 4, 44100, input.data() + at, a.data() + at);
      portable->vox2PitchShift(ratio, n, kN, 4, 44100, input.data() + at, b.data() + at);
    }
    EXPECT_EQ(a, b) << "ratio " << ratio;
  }
}
