// The bundle's two libraries as a host loads them: the sound's library
// makes the instance, the editor's own library (its ui:binary) shows it
// through instance-access and drives the instance's parameters.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "EditorWindowFixture.h"
#include "support/StreamCapture.h"
#include "support/TempDocumentsFolder.h"

namespace {

// Ends in a slash so that library file names can be appended directly; the same string is passed
// to both libraries as the bundle path.
const std::string kBundle = std::string(TARVO_BINARY_DIR) + "/lv2/Tarvo FX AUv3.lv2/";

// Owns one dlopen handle and closes it on destruction; copying is deleted so the handle is closed
// only once.
class Library {
 public:
  explicit Library(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
  ~Library() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  void* symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  void* handle_;
};

class Lv2UiBinaryTest : public testsupport::EditorWindowFixture {
 protected:
  // URID map over a vector: a URI's id is its index plus one, so 0 is never given out and a
  // repeated URI gets the same id back. For example, mapping "a", then "b", then "a" gives 1, 2,
  // 1.
  static LV2_URID map(LV2_URID_Map_Handle handle, const char* uri) {
    auto& uris = *static_cast<std::vector<std::string>*>(handle);
    for (std::size_t i = 0; i < uris.size(); ++i)
      if (uris[i] == uri) return static_cast<LV2_URID>(i + 1);
    uris.emplace_back(uri);
    return static_cast<LV2_URID>(uris.size());
  }
  static void write(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol,
                    const void* buffer) {
    // Only float port writes (protocol 0, four bytes) are recorded; memcpy reads the value without
    // assuming the buffer's alignment.
    if (protocol != 0 || size != sizeof(float)) return;
    float value = 0;
    std::memcpy(&value, buffer, sizeof value);
    // The controller is the fixture itself, passed as `this` to the UI's instantiate.
    static_cast<Lv2UiBinaryTest*>(controller)->written.emplace_back(port, value);
  }

  testsupport::TempDocumentsFolder documents;
  std::vector<std::string> uris;
  LV2_URID_Map mapFeature{&uris, map};
  std::vector<std::pair<std::uint32_t, float>> written;
};

TEST_F(Lv2UiBinaryTest, TheEditorsOwnLibraryShowsTheInstanceOfTheSoundsLibrary) {
  testsupport::LogCapture quiet;
  Library sound(kBundle + "tarvofx-auv3.so");
  Library editor(kBundle + "tarvofx-auv3-ui.so");
  ASSERT_TRUE(sound) << dlerror();
  ASSERT_TRUE(editor) << dlerror();
  // Each library exports only its own entry point, so the editor code lives in the UI library
  // alone.
  EXPECT_EQ(sound.symbol("lv2ui_descriptor"), nullptr) << "the editor is not in the sound's library";
  EXPECT_EQ(editor.symbol("lv2_descriptor"), nullptr);
  auto pluginEntry = reinterpret_cast<LV2_Descriptor_Function>(sound.symbol("lv2_descriptor"));
  auto uiEntry = reinterpret_cast<LV2UI_DescriptorFunction>(editor.symbol("lv2ui_descriptor"));
  ASSERT_NE(pluginEntry, nullptr);
  ASSERT_NE(uiEntry, nullptr);

  const LV2_Descriptor* plugin = pluginEntry(0);
  ASSERT_NE(plugin, nullptr);
  // The same map goes to both libraries, so their URIDs agree.
  LV2_Feature mapping{LV2_URID__map, &mapFeature};
  const LV2_Feature* pluginFeatures[] = {&mapping, nullptr};
  LV2_Handle instance = plugin->instantiate(plugin, 48000, kBundle.c_str(), pluginFeatures);
  ASSERT_NE(instance, nullptr);
  float controls[20] = {};
  // run is never called, so only the 20 control ports are connected.
  for (std::uint32_t i = 0; i < 20; ++i) plugin->connect_port(instance, i, &controls[i]);

  const LV2UI_Descriptor* ui = uiEntry(0);
  ASSERT_NE(ui, nullptr);
  const testsupport::XWindowId parent = makeHostWindow(1024, 256);
  // The parent's X window id travels as the feature's pointer value.
  LV2_Feature parentFeature{LV2_UI__parent, reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent))};
  // instance-access hands the editor the sound library's instance handle directly.
  LV2_Feature access{LV2_INSTANCE_ACCESS_URI, instance};
  const LV2_Feature* uiFeatures[] = {&parentFeature, &access, &mapping, nullptr};
  LV2UI_Widget widget = nullptr;
  LV2UI_Handle handle = ui->instantiate(ui, plugin->URI, kBundle.c_str(), write, this, &widget, uiFeatures);
  ASSERT_NE(handle, nullptr);
  ASSERT_NE(widget, nullptr);
  // The widget is the editor's own X window id, cast back from the pointer.
  const auto window = static_cast<testsupport::XWindowId>(reinterpret_cast<std::uintptr_t>(widget));
  auto idle = static_cast<const LV2UI_Idle_Interface*>(ui->extension_data(LV2_UI__idleInterface));
  ASSERT_NE(idle, nullptr);

  // Drawn: the editor's colours fill the window to its corners.
  testsupport::WindowImage image;
  EXPECT_TRUE(idleUntil([&] { return idle->idle(handle); }, [&] {
    // Captured inside `done`, so idling goes on until the corners, 3 pixels in from the edges of
    // 1024 by 256, show the colour behind the panels.
    image = capture(window);
    return image.width == 1024 && channelDistance(image.at(2, 2), testsupport::kBehindPanels) <= 3 &&
           channelDistance(image.at(1021, 253), testsupport::kBehindPanels) <= 3;
  }));
  ASSERT_TRUE(image.writePng(artifactsDir() + "/lv2ui-two-libraries.png"));

  // A click on scene B's cell (where the 1024 by 256 layout puts it)
  // writes the scene port through the host: the editor reaches the
  // instance's own unit.
  press(window, 288, 81);
  release(window, 288, 81);
  // Idling lets the editor process the press and release; scenes are numbered from 0, so scene B
  // is the value 1 on port 18.
  EXPECT_TRUE(idleUntil([&] { return idle->idle(handle); }, [&] {
    for (const auto& [port, value] : written)
      if (port == 18 && value == 1.0f) return true;
    return false;
  })) << "no scene write";

  // The editor is cleaned up before the instance it reaches into.
  ui->cleanup(handle);
  plugin->cleanup(instance);
}

}  // namespace
