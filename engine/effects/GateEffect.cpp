#include "engine/effects/GateEffect.h"

GateEffect::GateEffect(AudioSettings& settings, int index) : ChainEffect(settings, index) {}

std::string GateEffect::getName() { return "GATE"; }

void GateEffect::process(FloatBuffer&) {}
