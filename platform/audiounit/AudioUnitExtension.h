#pragma once

#include <cstdint>

#include "platform/audiounit/AudioUnitTypes.h"

class AudioUnitBase;

// The one symbol a plug-in library exports: a C function that makes its audio
// unit. A host finds it with dlsym after dlopen and owns what it returns
// (delete it before closing the library).
//
// `description` may be null: the plug-in's own component description is used.
// On failure it answers null and, when `error` is given, fills it.
using AudioUnitFactoryFunction = AudioUnitBase* (*)(const AudioComponentDescription* description,
                                                    std::uint32_t options, AudioUnitError* error);

// Name of the factory symbol of the Tarvo FX plug-in.
constexpr const char* kAudioUnitFactorySymbol = "tarvofx_create_audio_unit";
