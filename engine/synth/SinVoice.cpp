#include "engine/synth/SinVoice.h"

#include <cmath>
#include <numbers>

#include "framework/core/Helpers.h"

namespace {
// 2 pi / 44100: the synthesiser is tuned for 44100 samples per second.
constexpr double kSineRadiansPerHz = 2.0 * std::numbers::pi / 44100.0;
constexpr float kAttackStep = 0.01f;     // full level after 100 samples
constexpr float kReleaseFactor = 0.999f; // 1 to 0.01 in about 4600 samples
constexpr float kSilence = 0.01f;
constexpr float kOutputGain = 0.2f;
}  // namespace

void SinVoice::noteOn(int newNote, int velocity) {
  active = true;
  releasing = false;
  bendFactor = 1;
  note = newNote;
  velocityGain = mapf(static_cast<float>(velocity), 0, 127, 0, 1, true);
  frequency = mtof(static_cast<float>(newNote));
  radiansPerHz = kSineRadiansPerHz;
  phaseIncrement = frequency * radiansPerHz;
  // envelope and phase carry on: a retriggered note resumes its attack from
  // the current level.
}

void SinVoice::noteOff() { releasing = true; }

void SinVoice::pitchBend(float octaves) { bendFactor = std::pow(2.0f, octaves); }

bool SinVoice::isActive() { return active; }

bool SinVoice::isReleasing() { return releasing; }

int SinVoice::getNote() { return note; }

void SinVoice::render(float* out, int frames, int channels) {
  // A block without channels holds no samples to add into.
  if (channels < 1) return;
  phaseIncrement = radiansPerHz * static_cast<double>(frequency) * static_cast<double>(bendFactor);
  for (int i = 0; i < frames; ++i) {
    if (releasing) {
      envelope *= kReleaseFactor;
      if (envelope < kSilence) {
        envelope = 0;
        active = false;
      }
    } else {
      envelope += kAttackStep;
      if (envelope > 1) envelope = 1;
    }
    const float s = static_cast<float>(std::sin(phase)) * envelope * velocityGain * kOutputGain;
    if (channels == 2) {
      out[i * 2] += s;
      out[i * 2 + 1] += s;
    } else {
      out[i] += s;
    }
    phase += phaseIncrement;
  }
}
