#include "engine/effects/RingModEffect.h"

RingModEffect::RingModEffect(AudioSettings& settings, int index) : ChainEffect(settings, index) {}

std::string RingModEffect::getName() { return "RING"; }

void RingModEffect::process(FloatBuffer&) {}
