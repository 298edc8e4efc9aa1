// The editor as an LV2 host meets it: lv2ui_descriptor, the features a host
// offers, and the plug-in instance reached through instance-access.

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/log/log.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "EditorWindowFixture.h"
#include "HostedPlugin.h"
#include "editor/TarvoFXApp.h"
#include "editor/panels/FXSlider.h"
#include "editor/panels/FXSliderSection.h"
#include "framework/core/Plugin.h"
#include "hosts/auv3/LumoEffectAU.h"
#include "hosts/auv3/Lv2Effect.h"
#include "hosts/auv3/TarvoFXAUViewController.h"
#include "hosts/auv3/lv2ui/Lv2EditorUI.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/StreamCapture.h"
#include "support/TempDocumentsFolder.h"

namespace {

// A host's URID map and log, recording what the plug-in logs.
struct FakeHost {
  std::map<std::string, LV2_URID> ids;
  std::vector<std::pair<LV2_URID, std::string>> lines;

  // New URIs get the next id, counting from 1; try_emplace keeps an existing entry, so a repeated
  // URI gets its first id back. For example, "a" maps to 1 and "b" to 2, and asking for "a" again
  // returns 1.
  static LV2_URID map(LV2_URID_Map_Handle handle, const char* uri) {
    auto& ids = static_cast<FakeHost*>(handle)->ids;
    auto [it, added] = ids.try_emplace(uri, static_cast<LV2_URID>(ids.size() + 1));
    return it->second;
  }
  // Messages longer than 1023 characters are cut short in `lines`, but the return value is the
  // length vsnprintf would have written in full.
  static int vprintf(LV2_Log_Handle handle, LV2_URID type, const char* fmt, va_list args) {
    char text[1024];
    const int n = std::vsnprintf(text, sizeof text, fmt, args);
    static_cast<FakeHost*>(handle)->lines.emplace_back(type, text);
    return n;
  }
  // Gathers the variable arguments and hands them to vprintf, so both entries of the log feature
  // record lines the same way.
  static int printf(LV2_Log_Handle handle, LV2_URID type, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const int n = vprintf(handle, type, fmt, args);
    va_end(args);
    return n;
  }

  // Both handles are `this`, so a copy of a FakeHost would still report to the original; each one
  // must stay in place while a plug-in holds its features.
  LV2_URID_Map urid{this, map};
  LV2_Log_Log log{this, printf, vprintf};
  LV2_Feature mapFeature{LV2_URID__map, &urid};
  LV2_Feature logFeature{LV2_LOG__log, &log};
};

// Fixture for tests that build their own features and need no running plug-in.
class Lv2UiDescriptorTest : public testsupport::EditorWindowFixture {};

// A host running the plug-in from the library, block by block, with its
// control ports in an array the editor's writes land in.
class Lv2HostTest : public testsupport::EditorWindowFixture, protected testsupport::HostedPlugin {
 protected:
  void SetUp() override {
    EditorWindowFixture::SetUp();
    // If the base fixture skipped or failed, no plug-in is started, and TearDown then finds no
    // instance.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(startPlugin(fake.mapFeature));
  }
  void TearDown() override {
    // Every editor still open is cleaned up before the plug-in stops, because each one was handed
    // this instance through instance-access.
    if (instance != nullptr) {
      testsupport::LogCapture quiet;
      for (LV2UI_Handle ui : uis) ui_()->cleanup(ui);
      stopPlugin();
    }
    EditorWindowFixture::TearDown();
  }

  // The library offers exactly one UI descriptor, at index 0.
  static const LV2UI_Descriptor* ui_() { return lv2ui_descriptor(0); }

  // The LV2UI write function; the controller is the test itself, as passed by openEditor. Each
  // write must be protocol 0 with one float for a port below 20. A failed ASSERT returns from
  // write, so a bad write is reported and not stored.
  static void write(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol,
                    const void* buffer) {
    auto* self = static_cast<Lv2HostTest*>(controller);
    ASSERT_EQ(protocol, 0u);
    ASSERT_EQ(size, sizeof(float));
    ASSERT_LT(port, 20u);
    std::memcpy(&self->controls[port], buffer, sizeof(float));
    self->written.emplace_back(port, self->controls[port]);
  }
  static int hostResize(LV2UI_Feature_Handle handle, int width, int height) {
    static_cast<Lv2HostTest*>(handle)->sizes.emplace_back(width, height);
    // Returning 0 tells the editor the resize succeeded.
    return 0;
  }

  // An editor as the host shows it, in `parent`.
  LV2UI_Handle openEditor(testsupport::XWindowId parent, LV2UI_Widget* widget) {
    // The parent feature carries the X window id as a pointer-sized integer.
    LV2_Feature parentFeature{LV2_UI__parent, reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent))};
    LV2_Feature access{LV2_INSTANCE_ACCESS_URI, instance};
    // The idle feature has no data; it only announces that the host will call the idle interface.
    LV2_Feature idle{LV2_UI__idleInterface, nullptr};
    LV2_Feature resize{LV2_UI__resize, &resizeFeature};
    const LV2_Feature* features[] = {&parentFeature, &access, &idle, &resize, &fake.mapFeature, &fake.logFeature,
                                     nullptr};
    testsupport::LogCapture quiet;
    LV2UI_Handle ui = ui_()->instantiate(ui_(), "urn:tarvofx:auv3", TARVO_BINARY_DIR, write, this, widget, features);
    // Kept in `uis` so that TearDown cleans up any editor a test leaves open.
    if (ui != nullptr) uis.push_back(ui);
    return ui;
  }
  void closeEditor(LV2UI_Handle ui) {
    testsupport::LogCapture quiet;
    ui_()->cleanup(ui);
    // The handle leaves `uis` so TearDown does not clean it up a second time.
    std::erase(uis, ui);
  }
  // Host idle turns until the editor drew `frames` more frames.
  void drawFrames(LV2UI_Handle ui, int frames) {
    auto idle = static_cast<const LV2UI_Idle_Interface*>(ui_()->extension_data(LV2_UI__idleInterface));
    Lv2EditorUI& editor = *static_cast<Lv2EditorUI*>(ui);
    // Counts from the frames already drawn, so each call waits for `frames` new ones. idleUntil
    // alternates idle calls with the check and fails the test if the target is never reached.
    const int target = editor.framesDrawn() + frames;
    testsupport::LogCapture quiet;
    ASSERT_TRUE(idleUntil([&] { return idle->idle(ui); }, [&] { return editor.framesDrawn() >= target; }));
  }
  void runBlock() {
    // Runs one block, reading whatever the editor's writes left in `controls`.
    plugin->run(instance, kFrames);
  }
  static TarvoFXApp& editorOf(LV2UI_Handle ui) {
    return dynamic_cast<TarvoFXApp&>(*static_cast<Lv2EditorUI*>(ui)->controller().getEditor());
  }
  // The same engine the editor changes, reached through the instance handle itself.
  Plugin& engine() { return *static_cast<Lv2Effect*>(instance)->audioUnit()->getPlugin(); }

  testsupport::TempDocumentsFolder documents;
  // Points the editor's data folder at the build tree's data for the fixture's lifetime.
  testsupport::ScopedEnvironmentVariable data{"TARVOFX_DATA_DIR", std::string(TARVO_BINARY_DIR) + "/data"};
  FakeHost fake;
  LV2UI_Resize resizeFeature{this, hostResize};
  std::vector<LV2UI_Handle> uis;
  std::vector<std::pair<std::uint32_t, float>> written;
  std::vector<std::pair<int, int>> sizes;
};

// One descriptor with idle and resize extensions, and a null answer for any URI it does not know.
TEST(Lv2UiDescriptor, OneX11EditorWithIdleAndResize) {
  const LV2UI_Descriptor* d = lv2ui_descriptor(0);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->URI, "urn:tarvofx:auv3#ui");
  EXPECT_EQ(lv2ui_descriptor(1), nullptr);
  auto idle = static_cast<const LV2UI_Idle_Interface*>(d->extension_data(LV2_UI__idleInterface));
  ASSERT_NE(idle, nullptr);
  EXPECT_NE(idle->idle, nullptr);
  auto resize = static_cast<const LV2UI_Resize*>(d->extension_data(LV2_UI__resize));
  ASSERT_NE(resize, nullptr);
  EXPECT_NE(resize->ui_resize, nullptr);
  EXPECT_EQ(d->extension_data("urn:nothing"), nullptr);
}

TEST_F(Lv2UiDescriptorTest, RefusesAHostWithoutInstanceAccessInItsLog) {
  FakeHost fake;
  LV2_Feature parent{LV2_UI__parent, reinterpret_cast<void*>(static_cast<std::uintptr_t>(host))};
  const LV2_Feature* features[] = {&parent, &fake.mapFeature, &fake.logFeature, nullptr};
  LV2UI_Widget widget = nullptr;
  const LV2UI_Descriptor* d = lv2ui_descriptor(0);
  // Without instance-access, instantiate fails, logs a single Error-typed line naming the missing
  // feature, and leaves the widget null.
  EXPECT_EQ(d->instantiate(d, "urn:tarvofx:auv3", "/nowhere", nullptr, nullptr, &widget, features), nullptr);
  ASSERT_EQ(fake.lines.size(), 1u);
  EXPECT_EQ(fake.lines[0].first, fake.ids.at(LV2_LOG__Error));
  EXPECT_NE(fake.lines[0].second.find(LV2_INSTANCE_ACCESS_URI), std::string::npos) << fake.lines[0].second;
  EXPECT_EQ(widget, nullptr);

  // A host without a log: the same line on standard error.
  const LV2_Feature* bare[] = {&parent, nullptr};
  testsupport::LogCapture captured;
  EXPECT_EQ(d->instantiate(d, "urn:tarvofx:auv3", "/nowhere", nullptr, nullptr, &widget, bare), nullptr);
  EXPECT_NE(captured.text().find("instance-access"), std::string::npos) << captured.text();
}

TEST_F(Lv2UiDescriptorTest, RefusesAHostWithoutAParentWindow) {
  FakeHost fake;
  int notAPlugin = 0;
  // The access feature points at an int, so this case isolates the missing parent window.
  LV2_Feature access{LV2_INSTANCE_ACCESS_URI, &notAPlugin};
  const LV2_Feature* features[] = {&access, &fake.mapFeature, &fake.logFeature, nullptr};
  LV2UI_Widget widget = nullptr;
  const LV2UI_Descriptor* d = lv2ui_descriptor(0);
  EXPECT_EQ(d->instantiate(d, "urn:tarvofx:auv3", "/nowhere", nullptr, nullptr, &widget, features), nullptr);
  ASSERT_EQ(fake.lines.size(), 1u);
  EXPECT_NE(fake.lines[0].second.find("parent window"), std::string::npos) << fake.lines[0].second;
}

TEST_F(Lv2HostTest, ShowsTheRunningPluginAndPlaysWhatItsSlidersWrite) {
  LV2UI_Widget widget = nullptr;
  // A host window of the editor's preferred size (it fills a larger one).
  LV2UI_Handle ui = openEditor(makeHostWindow(1024, 256), &widget);
  ASSERT_NE(ui, nullptr) << (fake.lines.empty() ? "" : fake.lines.back().second);
  ASSERT_NE(widget, nullptr);
  // The widget the editor returns carries its own X window id.
  const auto window = static_cast<testsupport::XWindowId>(reinterpret_cast<std::uintptr_t>(widget));
  drawFrames(ui, 3);
  // Exactly one resize request, and it asks for the host window's size.
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(sizes[0], std::make_pair(1024, 256));

  testsupport::WindowImage image = capture(window);
  ASSERT_TRUE(image.writePng(artifactsDir() + "/lv2ui-host.png"));
  ASSERT_EQ(image.width, 1024);
  // Behind the panels: the background colour 0x2E2255 at 70 %.
  for (auto [x, y] : {std::pair{2, 2}, std::pair{1021, 253}})
    EXPECT_LE(testsupport::channelDistance(image.at(x, y), {32, 24, 60, 255}), 3) << x << "," << y;
  // The panel behind the sliders, in the background colour itself.
  EXPECT_LE(testsupport::channelDistance(image.at(512, 2), {0x2E, 0x22, 0x55, 255}), 3);

  // A press on COMB (effect 2) near its top: the host's port 2 takes the
  // finger's value, and the next block plays it.
  FXSlider* comb = editorOf(ui).sliders->sliders[2];
  const Rectf r = comb->getAbsoluteRect(*comb);
  // The press lands 20 % down from the slider's top, so the amount is 1 minus that fraction. For
  // example, with r.y = 100 and a height of 200, y = 140 and the value is 1 - 40/200 = 0.8.
  // Truncating to int shifts it a little, hence the 0.002 tolerance.
  const int x = static_cast<int>(r.x + r.width / 2), y = static_cast<int>(r.y + r.height * 0.2f);
  press(window, x, y);
  drawFrames(ui, 1);
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(written.back().first, 2u);
  EXPECT_NEAR(written.back().second, 1.0f - (static_cast<float>(y) - r.y) / r.height, 0.002f);
  runBlock();
  // The next block carries port 2's value into the engine's parameter 2.
  EXPECT_FLOAT_EQ(engine().params[2]->value.load(), written.back().second);
  release(window, x, y);
  drawFrames(ui, 1);
  // Releasing the finger writes 0 to port 2.
  EXPECT_EQ(written.back(), std::make_pair(2u, 0.0f));
  runBlock();

  // The host automates port 5 (STUTTER): the editor's slider follows.
  controls[5] = 0.6f;
  runBlock();
  // Hosts tell the editor of automation through port_event; the slider shows it after one more
  // frame.
  ui_()->port_event(ui, 5, sizeof(float), 0, &controls[5]);
  drawFrames(ui, 1);
  EXPECT_FLOAT_EQ(editorOf(ui).sliders->sliders[5]->amount(), 0.6f);
}

TEST_F(Lv2HostTest, ClosingReopeningAndTwoEditorsOfOneInstance) {
  LV2UI_Widget widget = nullptr;
  // Two rounds of opening and closing in one host window, with blocks between, keep the instance
  // running without any editor.
  for (int round = 0; round < 2; ++round) {
    LV2UI_Handle ui = openEditor(host, &widget);
    ASSERT_NE(ui, nullptr);
    drawFrames(ui, 2);
    runBlock();
    closeEditor(ui);
    runBlock();
  }
  // Two editors of one instance, in windows stacked 320 pixels apart.
  LV2UI_Handle a = openEditor(makeHostWindow(1050, 300, 0, 0), &widget);
  LV2UI_Handle b = openEditor(makeHostWindow(1050, 300, 0, 320), &widget);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  for (int i = 0; i < 2; ++i) {
    drawFrames(a, 1);
    drawFrames(b, 1);
    runBlock();
  }
  const float amount = 0.4f;
  controls[1] = amount;
  runBlock();
  // Each editor gets its own port event, and the second must show the value.
  ui_()->port_event(a, 1, sizeof amount, 0, &amount);
  ui_()->port_event(b, 1, sizeof amount, 0, &amount);
  EXPECT_FLOAT_EQ(editorOf(b).sliders->sliders[1]->amount(), 0.4f) << "both show the one unit";
  // Closing the first leaves the second drawing, and the plug-in running, until it closes too.
  closeEditor(a);
  drawFrames(b, 2);
  runBlock();
  closeEditor(b);
  runBlock();
}

}  // namespace
