/*
 * Renders the built-in song into interleaved stereo. render counts samples into steps and calls
 * nextSample for each frame. On the first sample of a step, nextSample retriggers the kick, snare
 * and hat envelopes from the eight-step patterns and advances the melody. It then mixes a decaying
 * sine kick, low-passed noise snare, high-passed noise hat and the melody.
 */
#include "engine/synth/DemoSong.h"

#include <cmath>

namespace {
constexpr int kPatternLength = 8;
constexpr float kKickDecay = 0.999f;
constexpr float kSnareDecay = 0.9993f;
constexpr float kHatDecay = 0.99f;
// About 70 Hz at 44100 samples per second; the phase restarts every step.
constexpr double kKickRadiansPerSample = 0.01;
}  // namespace

DemoSong::DemoSong()
    : kickPattern{1, 0, 0, 1, 0, 0, 0.8f, 0},
      snarePattern{0, 0, 0, 0, 1, 0, 0, 0},
      hatPattern{0.5f, 0.25f, 1, 0.25f, 0.1f, 0.25f, 1, 0.25f} {}

float DemoSong::noise() {
  return static_cast<float>(generator() % 10000) / 5000.0f - 1.0f;
}

void DemoSong::render(float* stereo, int frames) {
  snareSmoothing = 0.5f;
  for (int i = 0; i < frames; ++i) {
    const int counted = sampleInStep;
    sampleInStep = counted + 1;
    // sampleInStep runs from 0 to stepLength, so a step lasts stepLength + 1 samples; with 8000,
    // the first step starts on the 8001st frame.
    if (counted >= stepLength) {
      sampleInStep = 0;
      ++stepCount;
    }
    const float x = nextSample();
    stereo[i * 2] += x;
    stereo[i * 2 + 1] += x;
  }
}

float DemoSong::nextSample() {
  if (sampleInStep == 0) {
    const int i = patternStep;
    if (kickPattern[i] > 0) kickEnvelope = kickPattern[i];
    if (snarePattern[i] > 0) snareEnvelope = snarePattern[i];
    if (hatPattern[i] > 0) hatEnvelope = hatPattern[i];
    melody.step();
    patternStep = (i + 1) % kPatternLength;
  }
  kickEnvelope *= kKickDecay;
  snareEnvelope *= kSnareDecay;
  hatEnvelope *= kHatDecay;

  const float kick = kickEnvelope * static_cast<float>(std::sin(kKickRadiansPerSample * sampleInStep));

  const float r = noise();
  snareState = snareState * snareSmoothing + (1 - snareSmoothing) * r * snareEnvelope;

  const float h = hatEnvelope * noise();
  hatState = hatState * hatSmoothing + (1 - hatSmoothing) * h;

  // Subtracting the hat's low-passed state leaves only its high frequencies.
  return kick + snareState + (h - hatState) + melody.nextSample();
}
