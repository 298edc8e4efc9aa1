/*
 * Gives the extension's view controller the generic audio-unit view controller, constructed with
 * the editor factory `instantiatePluginEditor`.
 */
#include "hosts/auv3/TarvoFXAUViewController.h"

#include "editor/Factories.h"

TarvoFXAUViewController::TarvoFXAUViewController() : AudioUnitViewController(instantiatePluginEditor) {}
