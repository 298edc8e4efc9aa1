#include "engine/effects/PitchEffect.h"

PitchEffect::PitchEffect(AudioSettings& settings, int index) : ChainEffect(settings, index) {}

std::string PitchEffect::getName() { return "PITCH"; }

bool PitchEffect::isBipolar() { return true; }

void PitchEffect::process(FloatBuffer&) {}
