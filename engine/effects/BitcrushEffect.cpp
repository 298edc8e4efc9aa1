#include "engine/effects/BitcrushEffect.h"

BitcrushEffect::BitcrushEffect(AudioSettings& settings, int index) : ChainEffect(settings, index) {}

std::string BitcrushEffect::getName() { return "CRUSH"; }

void BitcrushEffect::process(FloatBuffer&) {}
