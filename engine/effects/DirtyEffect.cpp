#include "engine/effects/DirtyEffect.h"

DirtyEffect::DirtyEffect(AudioSettings& settings, int index) : ChainEffect(settings, index) {}

std::string DirtyEffect::getName() { return "DIRTY"; }

void DirtyEffect::process(FloatBuffer&) {}
