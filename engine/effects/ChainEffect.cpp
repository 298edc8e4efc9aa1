/*
 * Defaults for the virtual hooks: ticks, stops, preparation and reset do nothing, and a piece is
 * processed as a whole block.
 */
#include "engine/effects/ChainEffect.h"

#include <cmath>

#include "engine/AudioSettings.h"

// Stores addresses, not copies, so the settings must outlive the effect.
ChainEffect::ChainEffect(AudioSettings& settings, int index)
    : index(index), preset(&settings.preset), settings(&settings) {}

bool ChainEffect::isBipolar() { return false; }

void ChainEffect::tick(int, int, bool) {}
void ChainEffect::transportStopped() {}

void ChainEffect::processPiece(FloatBuffer& buffer, bool) { process(buffer); }
void ChainEffect::prepare() {}

float ChainEffect::restValue() { return isBipolar() ? 0.5f : 0.0f; }

void ChainEffect::reset() {}
