// The LV2 entry points of the plug-in library: the descriptor hosts find
// through `lv2_descriptor` and the state interface, each a thin call into
// Lv2Effect. Nothing thrown crosses into the host.

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <exception>

#include "hosts/auv3/Lv2Effect.h"
#include "hosts/auv3/Lv2Uris.h"
#include "platform/foundation/SystemLog.h"

namespace {

Lv2Effect* effect(LV2_Handle instance) { return static_cast<Lv2Effect*>(instance); }

// A line for the host's log that never throws itself: it is written from
// the handlers of failures, memory shortage among them.
void logLine(const char* text) noexcept {
  try {
    SystemLog::write(text);
  } catch (...) {
  }
}

LV2_Handle instantiate(const LV2_Descriptor*, double sampleRate, const char*,
                       const LV2_Feature* const* features) {
  const LV2_URID_Map* map = nullptr;
  for (const LV2_Feature* const* f = features; f != nullptr && *f != nullptr; ++f)
    if (std::strcmp((*f)->URI, LV2_URID__map) == 0) map = static_cast<const LV2_URID_Map*>((*f)->data);
  // Without urid:map (a plain file renderer) the plug-in plays its ports
  // and audio; the atom port and the state, which need URIs, stay unused.
  auto id = [map](const char* uri) { return map ? map->map(map->handle, uri) : LV2_URID{0}; };
  try {
    const Lv2Effect::Urids u = Lv2Effect::Urids::mapAll(id);
    return new Lv2Effect(sampleRate, u);
  } catch (const std::exception& e) {
    try {
      SystemLog::write(std::string("Tarvo FX cannot start: ") + e.what());
    } catch (...) {
      logLine("Tarvo FX cannot start");
    }
  } catch (...) {
    logLine("Tarvo FX cannot start");
  }
  return nullptr;
}

void connectPort(LV2_Handle instance, uint32_t port, void* data) {
  try {
    effect(instance)->connectPort(port, data);
  } catch (...) {
    logLine("Tarvo FX: a port could not be connected");
  }
}

// An instance that cannot get its render resources (its memory, say) stays
// inactive: run() writes silence.
void activate(LV2_Handle instance) {
  bool active = false;
  try {
    active = effect(instance)->activate();
  } catch (...) {
    active = false;
  }
  if (!active) logLine("Tarvo FX: the audio unit refused its render resources; it plays silence");
}

void run(LV2_Handle instance, uint32_t frames) {
  try {
    effect(instance)->run(frames);
  } catch (...) {
    effect(instance)->silenceOutputs(frames);
  }
}

void deactivate(LV2_Handle instance) {
  try {
    effect(instance)->deactivate();
  } catch (...) {
    logLine("Tarvo FX: deactivation failed");
  }
}

void cleanup(LV2_Handle instance) {
  try {
    delete effect(instance);
  } catch (...) {
    logLine("Tarvo FX: cleanup failed");
  }
}

// The state is the unit's preset document, kept as a string.
LV2_State_Status save(LV2_Handle instance, LV2_State_Store_Function store, LV2_State_Handle handle,
                      uint32_t, const LV2_Feature* const*) {
  try {
    Lv2Effect& e = *effect(instance);
    if (e.urids().stateDocument == 0) return LV2_STATE_ERR_NO_FEATURE;
    std::vector<std::uint8_t> document = e.stateDocument();
    document.push_back(0);
    const std::uint32_t flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    const LV2_State_Status status = store(handle, e.urids().stateDocument, document.data(),
                                          document.size(), e.urids().atomString, flags);
    if (status != LV2_STATE_SUCCESS || e.urids().statePorts == 0) return status;
    const std::string ports = e.portRecord();
    if (ports.empty()) return status;
    return store(handle, e.urids().statePorts, ports.c_str(), ports.size() + 1, e.urids().atomString,
                 flags);
  } catch (...) {
    return LV2_STATE_ERR_UNKNOWN;
  }
}

LV2_State_Status restore(LV2_Handle instance, LV2_State_Retrieve_Function retrieve,
                         LV2_State_Handle handle, uint32_t, const LV2_Feature* const*) {
  try {
    Lv2Effect& e = *effect(instance);
    if (e.urids().stateDocument == 0) return LV2_STATE_ERR_NO_FEATURE;
    size_t size = 0;
    uint32_t type = 0, flags = 0;
    const void* value = retrieve(handle, e.urids().stateDocument, &size, &type, &flags);
    if (value == nullptr) return LV2_STATE_ERR_NO_PROPERTY;
    if (type != e.urids().atomString) return LV2_STATE_ERR_BAD_TYPE;
    const auto* bytes = static_cast<const std::uint8_t*>(value);
    // The string's closing NUL is not part of the document.
    while (size > 0 && bytes[size - 1] == 0) --size;
    // What the host's ports held at the save; optional (presets carry none).
    std::string ports;
    if (e.urids().statePorts != 0) {
      size_t portsSize = 0;
      const void* record = retrieve(handle, e.urids().statePorts, &portsSize, &type, &flags);
      if (record != nullptr && type == e.urids().atomString && portsSize < 4096) {
        const char* text = static_cast<const char*>(record);
        ports.assign(text, strnlen(text, portsSize));
      }
    }
    e.restoreDocument(bytes, size, ports);
  } catch (...) {
    return LV2_STATE_ERR_UNKNOWN;
  }
  return LV2_STATE_SUCCESS;
}

const void* extensionData(const char* uri) {
  static const LV2_State_Interface state = {save, restore};
  if (uri != nullptr && std::strcmp(uri, LV2_STATE__interface) == 0) return &state;
  return nullptr;
}

const LV2_Descriptor descriptor = {lv2uris::kPlugin, instantiate, connectPort, activate,
                                   run,              deactivate,  cleanup,     extensionData};

}  // namespace

extern "C" __attribute__((visibility("default"))) const LV2_Descriptor* lv2_descriptor(
    uint32_t index) {
  return index == 0 ? &descriptor : nullptr;
}
