#include "engine/effects/TempoDelayEffect.h"

TempoDelayEffect::TempoDelayEffect(AudioSettings& settings, int index) : ChainEffect(settings, index) {}

std::string TempoDelayEffect::getName() { return "TEMPO DELAY"; }

void TempoDelayEffect::process(FloatBuffer&) {}
