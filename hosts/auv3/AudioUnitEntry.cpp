#include <exception>
#include <type_traits>

#include "hosts/auv3/LumoEffectAU.h"
#include "platform/audiounit/AudioUnitExtension.h"

// The plug-in library's one exported symbol (see AudioUnitExtension.h).
// Nothing thrown while making the unit crosses into the host: it becomes the
// error the host is given.
extern "C" __attribute__((visibility("default"))) AudioUnitBase* tarvofx_create_audio_unit(
    const AudioComponentDescription* description, std::uint32_t options, AudioUnitError* error) {
  try {
    return new LumoEffectAU(description ? *description : LumoEffectAU::extensionDescription(),
                            options);
  } catch (const std::exception& e) {
    if (error != nullptr) *error = {AudioUnitStatus::failedInitialization, e.what()};
  } catch (...) {
    if (error != nullptr) *error = {AudioUnitStatus::failedInitialization, "unknown failure"};
  }
  return nullptr;
}

// The factory's type must stay what hosts expect.
static_assert(std::is_same_v<decltype(&tarvofx_create_audio_unit), AudioUnitFactoryFunction>);
