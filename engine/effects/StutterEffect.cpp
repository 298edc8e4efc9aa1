#include "engine/effects/StutterEffect.h"

StutterEffect::StutterEffect(AudioSettings& settings, int index) : ChainEffect(settings, index) {}

std::string StutterEffect::getName() { return "STUTTER"; }

void StutterEffect::process(FloatBuffer&) {}
