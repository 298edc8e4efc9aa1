#include "engine/effects/CutterEffect.h"

CutterEffect::CutterEffect(AudioSettings& settings, int index) : ChainEffect(settings, index) {}

std::string CutterEffect::getName() { return "CUTTER"; }

void CutterEffect::process(FloatBuffer&) {}
