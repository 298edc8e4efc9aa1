#include "engine/AudioSettings.h"

AudioSettings::AudioSettings() : preset(""), xyWeights(8, 0.0f) {}

void AudioSettings::computeXYWeights(float, float) {}
