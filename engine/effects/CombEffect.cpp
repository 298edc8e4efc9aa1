#include "engine/effects/CombEffect.h"

CombEffect::CombEffect(AudioSettings& settings, int index) : ChainEffect(settings, index) {}

std::string CombEffect::getName() { return "COMB"; }

void CombEffect::process(FloatBuffer&) {}
