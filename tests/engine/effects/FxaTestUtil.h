#pragma once

// Helpers for the reverb, pitch and tempo-synchronised effect tests: an
// engine-like sixteenth-note clock, block rendering, and sound measurements
// (windowed RMS, the frequency of the strongest tone, correlation).

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "engine/AudioSettings.h"
#include "engine/effects/ChainEffect.h"
#include "framework/core/FloatBuffer.h"

namespace fxa {

constexpr double kPi = 3.14159265358979323846;

inline void fxaSetAmount(AudioSettings& settings, int index, float amount) {
  settings.preset.scenes[settings.preset.currScene].values[index] = amount;
}

// The engine's sixteenth-note clock: from a beat position (quarter notes) at
// the start of a block, at most one tick per block, with its frame offset.
struct FxaClock {
  double beat = 0;
  bool playing = true;

  void tickBlock(ChainEffect& fx, const AudioSettings& s, int frames) {
    if (!(s.tempo > 0 && s.sampleRate > 0 && std::isfinite(s.tempo))) {
      fx.tick(0, 0, playing);  // no usable tempo: tick every block
      return;
    }
    const double six = beat * 4;
    const double n = std::trunc(six);
    const double f = six - n;
    const int step = static_cast<int>(std::fmod(n, 16.0));
    if (f == 0) {
      fx.tick(step, 0, playing);
    } else {
      const double d = (1 - f) * 15 * static_cast<double>(s.sampleRate) / s.tempo;
      if (d < frames) fx.tick((step + 1) % 16, static_cast<int>(d), playing);
    }
    beat += frames * static_cast<double>(s.tempo) / (60.0 * s.sampleRate);
  }
};

// Runs interleaved stereo `in` through fx in blocks of blockFrames, ticking
// from `clock` when given; `beforeBlock` (frame index of the block start) may
// change amounts between blocks.
inline std::vector<float> fxaRender(ChainEffect& fx, AudioSettings& s, const std::vector<float>& in,
                                    int blockFrames, FxaClock* clock = nullptr,
                                    const std::function<void(size_t)>& beforeBlock = {}) {
  std::vector<float> out(in.size());
  FloatBuffer block(static_cast<size_t>(blockFrames) * 2);
  const size_t frames = in.size() / 2;
  for (size_t start = 0; start < frames; start += blockFrames) {
    const size_t n = std::min(frames - start, static_cast<size_t>(blockFrames));
    if (beforeBlock) beforeBlock(start);
    block.resize(n * 2);
    std::copy(in.begin() + 2 * start, in.begin() + 2 * (start + n), block.begin());
    if (clock != nullptr) clock->tickBlock(fx, s, static_cast<int>(n));
    fx.process(block);
    std::copy(block.begin(), block.end(), out.begin() + 2 * start);
  }
  return out;
}

// Interleaved stereo of `frames` frames from a per-frame function (L, R).
inline std::vector<float> fxaStereo(size_t frames, const std::function<float(size_t)>& left,
                                    const std::function<float(size_t)>& right) {
  std::vector<float> v(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    v[2 * i] = left(i);
    v[2 * i + 1] = right(i);
  }
  return v;
}

inline std::vector<float> fxaNoise(size_t frames, unsigned seed, float level = 0.5f) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(-level, level);
  std::vector<float> v(frames * 2);
  for (float& x : v) x = dist(rng);
  return v;
}

inline std::vector<float> fxaChannel(const std::vector<float>& stereo, int channel) {
  std::vector<float> v(stereo.size() / 2);
  for (size_t i = 0; i < v.size(); ++i) v[i] = stereo[2 * i + channel];
  return v;
}

inline double fxaRms(const std::vector<float>& x, size_t start, size_t length) {
  double sum = 0;
  for (size_t i = start; i < start + length && i < x.size(); ++i) sum += double(x[i]) * x[i];
  return std::sqrt(sum / static_cast<double>(length));
}

// Hann-windowed copy of a segment.
inline std::vector<double> fxaWindowed(const std::vector<float>& x, size_t start, size_t length) {
  std::vector<double> v(length);
  for (size_t i = 0; i < length; ++i)
    v[i] = (0.5 - 0.5 * std::cos(2 * kPi * i / length)) * x[start + i];
  return v;
}

// Magnitude of a windowed segment at frequency hz (direct evaluation).
inline double fxaMagnitudeAt(const std::vector<double>& windowed, double hz, double sampleRate) {
  const double w = 2 * kPi * hz / sampleRate;
  const double cr = std::cos(w), ci = -std::sin(w);
  double pr = 1, pi = 0, re = 0, im = 0;
  for (double v : windowed) {
    re += v * pr;
    im += v * pi;
    const double npr = pr * cr - pi * ci;
    pi = pr * ci + pi * cr;
    pr = npr;
  }
  return std::hypot(re, im);
}

// Frequency of the strongest tone between lo and hi Hz in a Hann-windowed
// segment: a 1 Hz scan, then a 0.01 Hz refinement around the best.
inline double fxaPeakFrequency(const std::vector<float>& x, size_t start, size_t length,
                               double sampleRate, double lo, double hi) {
  const auto windowed = fxaWindowed(x, start, length);
  double best = lo, bestMag = -1;
  for (double f = lo; f <= hi; f += 1.0) {
    const double m = fxaMagnitudeAt(windowed, f, sampleRate);
    if (m > bestMag) bestMag = m, best = f;
  }
  const double centre = best;
  for (double f = centre - 1.0; f <= centre + 1.0; f += 0.01) {
    const double m = fxaMagnitudeAt(windowed, f, sampleRate);
    if (m > bestMag) bestMag = m, best = f;
  }
  return best;
}

// Pearson correlation of two equally long sequences.
inline double fxaCorrelation(const std::vector<double>& a, const std::vector<double>& b) {
  const size_t n = std::min(a.size(), b.size());
  double ma = 0, mb = 0;
  for (size_t i = 0; i < n; ++i) ma += a[i], mb += b[i];
  ma /= n, mb /= n;
  double sab = 0, saa = 0, sbb = 0;
  for (size_t i = 0; i < n; ++i) {
    sab += (a[i] - ma) * (b[i] - mb);
    saa += (a[i] - ma) * (a[i] - ma);
    sbb += (b[i] - mb) * (b[i] - mb);
  }
  return sab / std::sqrt(saa * sbb);
}

inline bool fxaAllFinite(const std::vector<float>& v) {
  for (float x : v)
    if (!std::isfinite(x)) return false;
  return true;
}

// Tempo and rate corners for the buffer-bounds sweeps, with two unusable
// tempi a host might still send.
struct FxaCorner {
  float tempo;
  float sampleRate;
};
inline const std::vector<FxaCorner>& fxaCorners() {
  static const std::vector<FxaCorner> corners = {
      {1, 192000}, {1, 22050}, {40, 96000}, {120, 44100}, {999, 22050}, {999, 192000},
      {0, 48000},  {NAN, 48000}};
  return corners;
}

}  // namespace fxa
