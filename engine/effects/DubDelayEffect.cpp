#include "engine/effects/DubDelayEffect.h"

DubDelayEffect::DubDelayEffect(AudioSettings& settings, int index) : ChainEffect(settings, index) {}

std::string DubDelayEffect::getName() { return "DUB"; }

void DubDelayEffect::process(FloatBuffer&) {}
