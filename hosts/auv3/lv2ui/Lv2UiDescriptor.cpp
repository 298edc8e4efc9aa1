// The plug-in's editor as LV2 hosts load it: an X11 UI embedded in the
// host's window (ui:parent), driven by the host's idle calls, reaching the
// running plug-in through instance-access. Every entry point runs on the
// host's UI thread; nothing thrown inside reaches the host.

#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/log/log.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "hosts/auv3/LumoEffectAU.h"
#include "hosts/auv3/Lv2Effect.h"
#include "hosts/auv3/lv2ui/Lv2EditorUI.h"

namespace {

// The identifier this UI reports in its descriptor; hosts match it against the UI URI the
// plug-in's data names.
constexpr const char* kUiUri = "urn:tarvofx:auv3#ui";

// What the host offers, read from its feature list.
struct HostFeatures {
  void* parent = nullptr;
  LV2_Handle instance = nullptr;
  bool instanceAccess = false;
  const LV2UI_Resize* resize = nullptr;
  const LV2_Log_Log* log = nullptr;
  const LV2_URID_Map* map = nullptr;
};

// Walks the host's null-terminated list; a null list or a missing feature leaves that field at its
// default, entries without a URI are skipped, and a feature listed twice keeps its last data.
HostFeatures readFeatures(const LV2_Feature* const* features) {
  HostFeatures host;
  for (int i = 0; features != nullptr && features[i] != nullptr; ++i) {
    const LV2_Feature& f = *features[i];
    if (f.URI == nullptr) continue;
    if (std::strcmp(f.URI, LV2_UI__parent) == 0) {
      host.parent = f.data;
    } else if (std::strcmp(f.URI, LV2_INSTANCE_ACCESS_URI) == 0) {
      // Kept apart from the pointer so that instantiate can tell an absent feature from one whose
      // data is null, though it refuses both.
      host.instanceAccess = true;
      host.instance = f.data;
    } else if (std::strcmp(f.URI, LV2_UI__resize) == 0) {
      host.resize = static_cast<const LV2UI_Resize*>(f.data);
    } else if (std::strcmp(f.URI, LV2_LOG__log) == 0) {
      host.log = static_cast<const LV2_Log_Log*>(f.data);
    } else if (std::strcmp(f.URI, LV2_URID__map) == 0) {
      host.map = static_cast<const LV2_URID_Map*>(f.data);
    }
  }
  return host;
}

// An error line in the host's log, or on standard error when the host keeps none.
void reportError(const HostFeatures& host, const std::string& text) {
  const std::string line = "Tarvo FX AUv3: " + text + "\n";
  // The log needs the URID map because its level is a URID; without either, or when LV2_LOG__Error
  // maps to 0, the line goes to standard error.
  if (host.log != nullptr && host.log->printf != nullptr && host.map != nullptr && host.map->map != nullptr) {
    const LV2_URID error = host.map->map(host.map->handle, LV2_LOG__Error);
    if (error != 0) {
      // The text is passed as an argument, not as the format, so a percent sign in it is printed
      // as it stands.
      host.log->printf(host.log->handle, error, "%s", line.c_str());
      return;
    }
  }
  std::fputs(line.c_str(), stderr);
}

Lv2EditorUI* editorOf(LV2UI_Handle handle) { return static_cast<Lv2EditorUI*>(handle); }

LV2UI_Handle instantiate(const LV2UI_Descriptor* /*descriptor*/, const char* /*pluginUri*/,
                         const char* /*bundlePath*/, LV2UI_Write_Function write, LV2UI_Controller controller,
                         LV2UI_Widget* widget, const LV2_Feature* const* features) {
  const HostFeatures host = readFeatures(features);
  if (!host.instanceAccess || host.instance == nullptr) {
    reportError(host, "the editor needs the host's instance-access feature (" LV2_INSTANCE_ACCESS_URI
                      ") to reach the running plug-in; it is not shown");
    return nullptr;
  }
  if (host.parent == nullptr) {
    reportError(host, "the editor needs a parent window from the host (" LV2_UI__parent "); it is not shown");
    return nullptr;
  }
  try {
    // The instance-access data is taken as this plug-in's own Lv2Effect, so this UI only works
    // with an instance of that plug-in.
    Lv2Effect* effect = static_cast<Lv2Effect*>(host.instance);
    std::shared_ptr<LumoEffectAU> unit = effect->audioUnit();
    Lv2EditorUI::PortWriter writer;
    if (write != nullptr) {
      // Sends a single float with format 0, the plain control-port float that the editor's
      // portEvent also accepts.
      writer = [write, controller](std::uint32_t port, float value) {
        write(controller, port, sizeof value, 0, &value);
      };
    }
    Lv2EditorUI::SizeReporter reporter;
    if (host.resize != nullptr && host.resize->ui_resize != nullptr) {
      // The struct is copied into the reporter, which keeps no pointer into the host's feature
      // list after instantiate returns.
      const LV2UI_Resize resize = *host.resize;
      reporter = [resize](int width, int height) { resize.ui_resize(resize.handle, width, height); };
    }
    std::string error;
    // ui:parent carries the X window id as a pointer-sized value, turned back into an integer
    // here.
    std::unique_ptr<Lv2EditorUI> ui = Lv2EditorUI::create(std::move(unit), reinterpret_cast<std::uintptr_t>(host.parent),
                                                          std::move(writer), std::move(reporter), error);
    if (!ui) {
      reportError(host, "the editor cannot be shown: " + error);
      return nullptr;
    }
    // Before the editor writes a value that only shows the host what plays, the effect is told to
    // expect it coming back through its port.
    ui->setEchoNote([effect](std::uint32_t port, float value) { effect->expectEcho(port, value); });
    if (widget != nullptr) *widget = reinterpret_cast<LV2UI_Widget>(static_cast<std::uintptr_t>(ui->window()));
    // The host owns the editor from here on; cleanup deletes it.
    return ui.release();
  } catch (const std::exception& e) {
    reportError(host, std::string("the editor cannot be shown: ") + e.what());
  } catch (...) {
    reportError(host, "the editor cannot be shown");
  }
  // Reached only after an exception; the host then gets no UI.
  return nullptr;
}

void cleanup(LV2UI_Handle handle) {
  try {
    delete editorOf(handle);
  } catch (...) {
    // Nothing more can be done for an editor that fails while going away.
  }
}

void portEvent(LV2UI_Handle handle, uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer) {
  try {
    editorOf(handle)->portEvent(port, bufferSize, format, buffer);
  } catch (...) {
  }
}

int idle(LV2UI_Handle handle) {
  try {
    return editorOf(handle)->idle();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Tarvo FX AUv3: the editor stopped: %s\n", e.what());
  } catch (...) {
  }
  // After a failure the host is told, as for a destroyed window, that the UI is closed.
  return 1;
}

// Hosts call this with the UI's own handle, so the struct below leaves its handle null.
int resize(LV2UI_Feature_Handle handle, int width, int height) {
  try {
    return editorOf(handle)->resize(width, height);
  } catch (...) {
  }
  return 1;
}

const LV2UI_Idle_Interface kIdle = {idle};
const LV2UI_Resize kResize = {nullptr, resize};

const void* extensionData(const char* uri) {
  if (uri == nullptr) return nullptr;
  // Unknown URIs get null, which tells the host the extension is not supported.
  if (std::strcmp(uri, LV2_UI__idleInterface) == 0) return &kIdle;
  if (std::strcmp(uri, LV2_UI__resize) == 0) return &kResize;
  return nullptr;
}

const LV2UI_Descriptor kDescriptor = {kUiUri, instantiate, cleanup, portEvent, extensionData};

}  // namespace

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
  // A single UI, at index 0; every other index ends the host's enumeration.
  return index == 0 ? &kDescriptor : nullptr;
}
