#include "engine/effects/RevDelayEffect.h"

RevDelayEffect::RevDelayEffect(AudioSettings& settings, int index) : ChainEffect(settings, index) {}

std::string RevDelayEffect::getName() { return "REVERSE"; }

void RevDelayEffect::process(FloatBuffer&) {}
