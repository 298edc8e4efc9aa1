#include "engine/effects/VibroFlangeEffect.h"

VibroFlangeEffect::VibroFlangeEffect(AudioSettings& settings, int index) : ChainEffect(settings, index) {}

std::string VibroFlangeEffect::getName() { return "VIBROFLANGE"; }

bool VibroFlangeEffect::isBipolar() { return true; }

void VibroFlangeEffect::process(FloatBuffer&) {}
