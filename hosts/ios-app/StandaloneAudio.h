#pragma once

#include <memory>

#include "framework/core/AudioSystem.h"

// The process-wide device audio that the standalone editor factory starts.
std::shared_ptr<_AudioSystem> standaloneAudioSystem();
// Stops and releases it; the app's entry point calls this before the
// application delegate (whose Graphics the editor uses) goes away.
void releaseStandaloneAudio();
