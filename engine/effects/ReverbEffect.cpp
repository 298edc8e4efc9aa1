#include "engine/effects/ReverbEffect.h"

ReverbEffect::ReverbEffect(AudioSettings& settings, int index) : ChainEffect(settings, index) {}

std::string ReverbEffect::getName() { return "REVERB"; }

void ReverbEffect::process(FloatBuffer&) {}
