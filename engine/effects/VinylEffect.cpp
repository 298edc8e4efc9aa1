#include "engine/effects/VinylEffect.h"

VinylEffect::VinylEffect(AudioSettings& settings, int index) : ChainEffect(settings, index) {}

std::string VinylEffect::getName() { return "COMPRESSOR"; }

void VinylEffect::process(FloatBuffer&) {}
