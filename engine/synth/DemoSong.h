#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "engine/synth/DemoMelody.h"

// The standalone app's built-in song: kick, noise snare and noise hi-hat on an
// eight-step pattern plus a melody, one step every stepLength + 1 samples
// (the first step starts after stepLength samples of silence). Tuned for
// 44100 samples per second. Audio thread only; never allocates or locks after
// construction: the noise comes from the song's own generator, seeded so the
// song repeats exactly.
class DemoSong {
 public:
  static constexpr std::uint_fast32_t kDefaultSeed = 0xde770;

  DemoSong();

  int sampleInStep = 0;
  float kickEnvelope = 0;
  float snareEnvelope = 0;
  float hatEnvelope = 0;
  // Position 0..7 in the drum patterns.
  int patternStep = 0;
  // Level per pattern step, 0 = no hit.
  std::vector<float> kickPattern;
  std::vector<float> snarePattern;
  std::vector<float> hatPattern;
  // One-pole low-pass coefficients and states of the snare and hi-hat noise.
  float snareSmoothing = 0.5f;
  float snareState = 0;
  float hatSmoothing = 0.5f;
  float hatState = 0;
  DemoMelody melody;
  // Samples counted before the step counter wraps.
  int stepLength = 8000;
  // Steps since the song was created.
  int stepCount = 0;

  // Adds the song to both samples of each frame of an interleaved stereo block.
  void render(float* stereo, int frames);
  // One mono sample; starts a step when sampleInStep is 0.
  float nextSample();

 private:
  // White noise in -1..1.
  float noise();

  std::minstd_rand generator{kDefaultSeed};
};
