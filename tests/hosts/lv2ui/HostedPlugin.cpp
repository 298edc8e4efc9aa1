/*
 * Loads the plug-in through its LV2 entry point and starts one instance for a test host.
 * startPlugin instantiates it at 48 kHz, connects every port to the struct's own buffers and
 * activates it. stopPlugin deactivates and frees it. Calls pair as start then stop, and stopPlugin
 * returns at once when no instance is held.
 */
#include "HostedPlugin.h"

#include <lv2/urid/urid.h>

#include "framework/core/Plugin.h"
#include "hosts/auv3/LumoEffectAU.h"
#include "hosts/auv3/Lv2Effect.h"
#include "support/StreamCapture.h"

namespace testsupport {

bool HostedPlugin::startPlugin(const LV2_Feature& mapFeature) {
  LogCapture quiet;
  plugin = lv2_descriptor(0);
  if (plugin == nullptr) return false;
  const LV2_Feature* features[] = {&mapFeature, nullptr};
  instance = plugin->instantiate(plugin, 48000, TARVO_BINARY_DIR, features);
  if (instance == nullptr) return false;
  // Reaches the unit behind the LV2 handle so that each control buffer starts at the value the
  // unit already holds; the port is connected to it afterwards, so a first run reads those values
  // rather than zeros.
  Plugin& unit = *static_cast<Lv2Effect*>(instance)->audioUnit()->getPlugin();
  for (std::uint32_t p = 0; p < kControlPorts; ++p) {
    controls[p] = unit.params[p]->value.load();
    plugin->connect_port(instance, p, &controls[p]);
  }
  // Ports 20 and 21 both read the one input buffer, so both input channels carry the same signal.
  plugin->connect_port(instance, 20, input);
  plugin->connect_port(instance, 21, input);
  plugin->connect_port(instance, 22, outLeft);
  plugin->connect_port(instance, 23, outRight);
  const auto* map = static_cast<const LV2_URID_Map*>(mapFeature.data);
  // An empty sequence: its size covers only the body header, so it holds no events; its type is
  // the Sequence URID from the host's map.
  events.atom.size = sizeof(LV2_Atom_Sequence_Body);
  events.atom.type = map->map(map->handle, LV2_ATOM__Sequence);
  plugin->connect_port(instance, 24, &events);
  plugin->activate(instance);
  return true;
}

void HostedPlugin::stopPlugin() {
  if (instance == nullptr) return;
  LogCapture quiet;
  plugin->deactivate(instance);
  plugin->cleanup(instance);
  // Cleared so a second stopPlugin does nothing.
  instance = nullptr;
}

}  // namespace testsupport
