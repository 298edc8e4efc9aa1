#include "engine/effects/FilterEffect.h"

FilterEffect::FilterEffect(AudioSettings& settings, int index) : ChainEffect(settings, index) {}

std::string FilterEffect::getName() { return "FILTER"; }

bool FilterEffect::isBipolar() { return true; }

void FilterEffect::process(FloatBuffer&) {}
