#include "engine/effects/FormantEffect.h"

FormantEffect::FormantEffect(AudioSettings& settings, int index) : ChainEffect(settings, index) {}

std::string FormantEffect::getName() { return "TALKBOX"; }

void FormantEffect::process(FloatBuffer&) {}
