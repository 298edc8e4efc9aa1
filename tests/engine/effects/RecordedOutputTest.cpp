// Every effect alone, and the whole engine, on a music-like signal at 44.1 and
// 48 kHz, against outputs recorded in tests/engine/fixtures: an optimisation
// may change the output by float rounding only, never by more than -80 dBFS.
//
// TARVO_RECORD_FIXTURES=1 writes the fixtures from the build under test
// instead of comparing (only when the sound is meant to change).
//
// A fixture keeps every 8th frame of the rendered output (both channels) as
// raw little-endian float32, so that the tree stays small; any change in what
// an effect computes shows up in the kept frames as well.
//
// PITCH also runs alone on signals that find where its vocoder's rounding
// shows (see the pitch rows below); their fixtures hold the output of the
// vocoder built on the library's atan2, sin and cos with exact divisions.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "engine/AudioSettings.h"
#include "engine/TarvoFXEngine.h"
#include "engine/effects/FXChain.h"
#include "tests/engine/EffectTestUtil.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace {

using effecttest::Signal;

constexpr int kKeep = 8;             // every 8th frame is kept
constexpr double kSeconds = 1.5;     // per rendering
constexpr double kNullBound = 1e-4;  // -80 dBFS

// Blocks of every size a host may send, cycled.
constexpr size_t kBlocks[] = {256, 64, 1000, 1, 333, 4096, 128, 37};

// Detuned saw chords with an attack-release envelope per note, a sine bass,
// and short noise bursts: peaks near -4 dBFS, stereo.
Signal musicSignal(double rate) {
  const size_t frames = static_cast<size_t>(kSeconds * rate);
  Signal s(frames * 2);
  const double notes[] = {110.0, 146.83, 164.81, 130.81, 196.0, 123.47};
  const double detune[] = {1.0, 1.0059, 0.9947};
  std::uint32_t noise = 0x2545F491u;
  const double noteLength = 0.25 * rate;
  for (size_t f = 0; f < frames; ++f) {
    const double t = static_cast<double>(f) / rate;
    const size_t note = static_cast<size_t>(static_cast<double>(f) / noteLength);
    const double inNote = static_cast<double>(f) - static_cast<double>(note) * noteLength;
    const double env = std::min(1.0, inNote / (0.005 * rate)) * std::exp(-inNote / (0.12 * rate));
    const double base = notes[note % 6];
    double saw[2] = {0, 0};
    for (int v = 0; v < 3; ++v) {
      const double ph = base * 2 * detune[v] * t + 0.31 * v;
      const double value = 2.0 * (ph - std::floor(ph)) - 1.0;
      saw[0] += (v == 2 ? 0.4 : 1.0) * value;
      saw[1] += (v == 1 ? 0.4 : 1.0) * value;
    }
    const double bass = std::sin(2 * std::numbers::pi * base * 0.5 * t);
    double burst = 0;
    const double inBurst = std::fmod(t, 0.37);
    for (int c = 0; c < 2; ++c) {
      noise ^= noise << 13;
      noise ^= noise >> 17;
      noise ^= noise << 5;
      const double white = static_cast<double>(noise) / 2147483648.0 - 1.0;
      burst = inBurst < 0.03 ? white * (1.0 - inBurst / 0.03) : 0.0;
      s[2 * f + c] = static_cast<float>(0.12 * env * saw[c] + 0.2 * bass + 0.25 * burst);
    }
  }
  return s;
}

// Amount at time t: on fully, then lower, at rest, on again, then a sweep.
float amountAt(double t, bool bipolar) {
  if (t < 0.3) return 1.0f;
  if (t < 0.6) return bipolar ? 0.2f : 0.35f;
  if (t < 0.8) return bipolar ? 0.5f : 0.0f;
  if (t < 1.1) return bipolar ? 0.75f : 0.7f;
  return static_cast<float>((t - 1.1) / (kSeconds - 1.1));
}

struct Flush {
#if defined(__x86_64__) || defined(__i386__)
  Flush() : saved(_mm_getcsr()) { _mm_setcsr(saved | 0x8040u); }
  ~Flush() { _mm_setcsr(saved); }
  unsigned saved;
#endif
};

double tempoFor(double rate) { return rate == 48000.0 ? 120.0 : 97.0; }

Signal renderEffect(int number, double rate) {
  Flush flush;
  const Signal in = musicSignal(rate);
  AudioSettings settings;
  settings.sampleRate = static_cast<float>(rate);
  settings.tempo = static_cast<float>(tempoFor(rate));
  FXChain chain(settings);
  ChainEffect& fx = *chain.effects[static_cast<size_t>(number)];
  const bool bipolar = fx.isBipolar();
  effecttest::SixteenthClock clock;
  Signal out(in.size());
  FloatBuffer block;
  size_t pos = 0, b = 0;
  while (pos < in.size() / 2) {
    const size_t n = std::min(kBlocks[b++ % std::size(kBlocks)], in.size() / 2 - pos);
    effecttest::setAmount(settings, number, amountAt(static_cast<double>(pos) / rate, bipolar));
    clock.tickBlock(fx, settings, static_cast<int>(n));
    block.assign(in.begin() + static_cast<std::ptrdiff_t>(2 * pos),
                 in.begin() + static_cast<std::ptrdiff_t>(2 * (pos + n)));
    fx.process(block);
    std::copy(block.begin(), block.end(), out.begin() + static_cast<std::ptrdiff_t>(2 * pos));
    pos += n;
  }
  return out;
}

// The whole engine through its own clock, every effect moving on its own
// schedule (shifted per effect), stereo blocks.
Signal renderEngine(double rate) {
  const Signal in = musicSignal(rate);
  TarvoFXEngine engine;
  engine.sampleRate = rate;
  engine.tempo = tempoFor(rate);
  engine.playing = true;
  engine.settings.preset.scenes[0].volume = 0.857f;
  Signal out(in.size());
  FloatBuffer input, output;
  size_t pos = 0, b = 0;
  double beat = 0;
  while (pos < in.size() / 2) {
    const size_t n = std::min(kBlocks[b++ % std::size(kBlocks)], in.size() / 2 - pos);
    for (int i = 0; i < 16; ++i) {
      const double t = std::fmod(static_cast<double>(pos) / rate + 0.09 * i, kSeconds);
      engine.settings.preset.scenes[0].values[i] = amountAt(t, i == 1 || i == 7 || i == 13);
    }
    input.assign(in.begin() + static_cast<std::ptrdiff_t>(2 * pos),
                 in.begin() + static_cast<std::ptrdiff_t>(2 * (pos + n)));
    output.assign(input.size(), 0.0f);
    engine.beatPosition = beat;
    engine.process(input, output, 2);
    beat += static_cast<double>(n) * engine.tempo / 60.0 / rate;
    std::copy(output.begin(), output.end(), out.begin() + static_cast<std::ptrdiff_t>(2 * pos));
    pos += n;
  }
  return out;
}

std::vector<float> kept(const Signal& s) {
  std::vector<float> k;
  for (size_t f = 0; 2 * f + 1 < s.size(); f += kKeep) {
    k.push_back(s[2 * f]);
    k.push_back(s[2 * f + 1]);
  }
  return k;
}

std::string fixturePath(const std::string& name) {
  return std::string(TARVO_SOURCE_DIR) + "/tests/engine/fixtures/" + name + ".f32";
}

bool recording() {
  const char* v = std::getenv("TARVO_RECORD_FIXTURES");
  return v != nullptr && std::string(v) == "1";
}

// Largest difference from the recorded output, or a negative value when the
// fixture is missing or of another length.
double compareWithFixture(const std::string& name, const Signal& out) {
  const std::vector<float> now = kept(out);
  const std::string path = fixturePath(name);
  if (recording()) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(now.data()),
               static_cast<std::streamsize>(now.size() * sizeof(float)));
    return 0.0;
  }
  std::ifstream file(path, std::ios::binary);
  std::vector<float> then(now.size() + 1);
  file.read(reinterpret_cast<char*>(then.data()),
            static_cast<std::streamsize>(then.size() * sizeof(float)));
  if (static_cast<size_t>(file.gcount()) != now.size() * sizeof(float)) return -1.0;
  double worst = 0;
  for (size_t i = 0; i < now.size(); ++i) {
    const double d = std::fabs(static_cast<double>(now[i]) - then[i]);
    if (!(d <= worst)) worst = std::isnan(d) ? INFINITY : d;
  }
  return worst;
}

struct Case {
  int effect;  // -1: the whole engine
  double rate;
};

std::string caseName(const Case& c) {
  char name[64];
  if (c.effect < 0)
    std::snprintf(name, sizeof name, "engine-%d", static_cast<int>(c.rate));
  else
    std::snprintf(name, sizeof name, "effect%02d-%d", c.effect, static_cast<int>(c.rate));
  return name;
}

class RecordedOutput : public ::testing::TestWithParam<Case> {};

TEST_P(RecordedOutput, DiffersFromTheRecordingByRoundingOnly) {
  const Case c = GetParam();
  const Signal out = c.effect < 0 ? renderEngine(c.rate) : renderEffect(c.effect, c.rate);
  ASSERT_TRUE(audiomeasure::allFinite(out));
  const double worst = compareWithFixture(caseName(c), out);
  ASSERT_GE(worst, 0.0) << "no fixture of the right length: " << fixturePath(caseName(c));
  EXPECT_LE(worst, kNullBound) << caseName(c) << ": " << 20 * std::log10(worst) << " dBFS";
  RecordProperty("max_difference", std::to_string(worst));
  if (worst > 0) std::printf("%s: max difference %.3g (%.1f dBFS)\n", caseName(c).c_str(), worst,
                             20 * std::log10(worst));
}

std::vector<Case> allCases() {
  std::vector<Case> cases;
  for (double rate : {44100.0, 48000.0}) {
    for (int i = 0; i < 16; ++i) cases.push_back({i, rate});
    cases.push_back({-1, rate});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryEffect, RecordedOutput, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string n = caseName(info.param);
                           for (char& ch : n)
                             if (ch == '-') ch = '_';
                           return n;
                         });

// PITCH alone, held at one amount from the first block, on signals where a
// change in the vocoder's rounding would show: a -6 dBFS log sweep from 20 Hz
// to 20 kHz in 1 s (fast phase changes in every bin), a -6 dBFS click after
// 0.3 s of silence, and two steady sines after 0.2 s of silence (a host's
// preroll). In silence every phase advance is an exact multiple of a quarter
// turn, where a bin's frequency estimate depends on the last bit.
enum class Probe { kSweep, kClick, kSines };

Signal probeSignal(Probe probe, double rate) {
  constexpr double kTwoPi = 2 * std::numbers::pi;
  constexpr float kMinus6dB = 0.501187f;
  if (probe == Probe::kSweep) {
    const double f0 = 20, f1 = 20000, seconds = 1.0, k = seconds / std::log(f1 / f0);
    Signal s(2 * static_cast<size_t>(seconds * rate));
    for (size_t f = 0; f < s.size() / 2; ++f) {
      const double t = static_cast<double>(f) / rate;
      s[2 * f] = s[2 * f + 1] = kMinus6dB * static_cast<float>(std::sin(kTwoPi * f0 * k * (std::exp(t / k) - 1)));
    }
    return s;
  }
  if (probe == Probe::kClick) {
    Signal s(2 * static_cast<size_t>(0.45 * rate));
    const size_t at = static_cast<size_t>(0.3 * rate);
    s[2 * at] = s[2 * at + 1] = kMinus6dB;
    return s;
  }
  Signal s(2 * static_cast<size_t>(0.6 * rate));
  const size_t start = static_cast<size_t>(0.2 * rate);
  for (size_t f = start; f < s.size() / 2; ++f) {
    const double t = static_cast<double>(f - start) / rate;
    s[2 * f] = s[2 * f + 1] = static_cast<float>(0.25 * std::sin(kTwoPi * 440 * t) + 0.25 * std::sin(kTwoPi * 2500 * t));
  }
  return s;
}

struct PitchCase {
  Probe probe;
  float amount;
  double rate;
};

std::string pitchCaseName(const PitchCase& c) {
  const char* probe = c.probe == Probe::kSweep ? "sweep" : (c.probe == Probe::kClick ? "click" : "sines");
  char name[64];
  std::snprintf(name, sizeof name, "pitch-%s-%02d-%d", probe, static_cast<int>(std::lround(c.amount * 100)),
                static_cast<int>(c.rate));
  return name;
}

Signal renderPitch(const PitchCase& c) {
  Flush flush;
  const Signal in = probeSignal(c.probe, c.rate);
  AudioSettings settings;
  settings.sampleRate = static_cast<float>(c.rate);
  FXChain chain(settings);
  ChainEffect& fx = *chain.effects[effecttest::kPitch];
  effecttest::setAmount(settings, effecttest::kPitch, c.amount);
  Signal out(in.size());
  FloatBuffer block;
  size_t pos = 0, b = 0;
  while (pos < in.size() / 2) {
    const size_t n = std::min(kBlocks[b++ % std::size(kBlocks)], in.size() / 2 - pos);
    block.assign(in.begin() + static_cast<std::ptrdiff_t>(2 * pos),
                 in.begin() + static_cast<std::ptrdiff_t>(2 * (pos + n)));
    fx.process(block);
    std::copy(block.begin(), block.end(), out.begin() + static_cast<std::ptrdiff_t>(2 * pos));
    pos += n;
  }
  return out;
}

class RecordedPitch : public ::testing::TestWithParam<PitchCase> {};

TEST_P(RecordedPitch, DiffersFromTheRecordingByRoundingOnly) {
  const PitchCase c = GetParam();
  const Signal out = renderPitch(c);
  ASSERT_TRUE(audiomeasure::allFinite(out));
  float peak = 0;
  for (float v : out) peak = std::max(peak, std::fabs(v));
  ASSERT_GT(peak, 0.05f) << "the shifted signal is heard";
  const double worst = compareWithFixture(pitchCaseName(c), out);
  ASSERT_GE(worst, 0.0) << "no fixture of the right length: " << fixturePath(pitchCaseName(c));
  EXPECT_LE(worst, kNullBound) << pitchCaseName(c) << ": " << 20 * std::log10(worst) << " dBFS";
  RecordProperty("max_difference", std::to_string(worst));
}

std::vector<PitchCase> pitchCases() {
  std::vector<PitchCase> cases;
  for (double rate : {44100.0, 48000.0}) {
    cases.push_back({Probe::kSweep, 0.3f, rate});
    cases.push_back({Probe::kSweep, 0.6f, rate});
    cases.push_back({Probe::kClick, 0.6f, rate});
    cases.push_back({Probe::kSines, 0.3f, rate});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Probes, RecordedPitch, ::testing::ValuesIn(pitchCases()),
                         [](const ::testing::TestParamInfo<PitchCase>& info) {
                           std::string n = pitchCaseName(info.param);
                           for (char& ch : n)
                             if (ch == '-') ch = '_';
                           return n;
                         });

}  // namespace
