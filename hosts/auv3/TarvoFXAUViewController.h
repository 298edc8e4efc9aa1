#pragma once

#include "hosts/auv3/AudioUnitViewController.h"

// The view controller the extension's bundle names: the audio-unit view
// controller with the extension's editor.
class TarvoFXAUViewController : public AudioUnitViewController {
 public:
  TarvoFXAUViewController();
};
