// The editor in a host's session, with the host's side of the UI protocol
// played here: the plug-in runs block by block from the library, the host's
// control ports are an array the editor's writes land in, and the host sends
// port events as hosts do (every port when an editor opens, stale values
// after a restore).

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "EditorWindowFixture.h"
#include "HostedPlugin.h"
#include "editor/TarvoFXApp.h"
#include "editor/panels/FXSliderSection.h"
#include "editor/widgets/HoldClearButton.h"
#include "editor/widgets/GridSegmented.h"
#include "engine/TFXPreset.h"
#include "engine/TarvoFXEngine.h"
#include "hosts/auv3/LumoEffectAU.h"
#include "hosts/auv3/Lv2Effect.h"
#include "hosts/auv3/TarvoFXAUViewController.h"
#include "hosts/auv3/lv2ui/Lv2EditorUI.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/StreamCapture.h"
#include "support/TempDocumentsFolder.h"

namespace {

constexpr std::uint32_t kScenePort = 18, kVolumePort = 19, kPorts = 20;

TFXPreset distinctScenes(int current) {
  TFXPreset p("Session");
  for (int k = 0; k < 8; ++k) {
    for (int i = 0; i < 16; ++i) p.scenes[k].values[i] = 0.005f * static_cast<float>(k * 16 + i + 1);
    p.scenes[k].volume = 0.5f + 0.05f * static_cast<float>(k);
  }
  p.currScene = current;
  return p;
}

class Lv2UiSessionTest : public testsupport::EditorWindowFixture, protected testsupport::HostedPlugin {
 protected:
  void SetUp() override {
    EditorWindowFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(startPlugin(mapFeature));
  }
  void TearDown() override {
    if (instance != nullptr) {
      testsupport::LogCapture quiet;
      for (Open& o : uis) ui()->cleanup(o.handle);
      stopPlugin();
    }
    EditorWindowFixture::TearDown();
  }

  static LV2_URID map(LV2_URID_Map_Handle handle, const char* uri) {
    auto& ids = static_cast<Lv2UiSessionTest*>(handle)->ids;
    return ids.try_emplace(uri, static_cast<LV2_URID>(ids.size() + 1)).first->second;
  }
  static const LV2UI_Descriptor* ui() { return lv2ui_descriptor(0); }
  TarvoFXEngine& engine() {
    return dynamic_cast<TarvoFXEngine&>(*static_cast<Lv2Effect*>(instance)->audioUnit()->getPlugin());
  }
  const TFXPreset& live() { return engine().settings.preset; }

  // One editor and what it wrote to its host.
  struct Open {
    Lv2UiSessionTest* host;
    LV2UI_Handle handle;
    std::vector<std::pair<std::uint32_t, float>> written;
  };
  static void write(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol,
                    const void* buffer) {
    auto* o = static_cast<Open*>(controller);
    ASSERT_EQ(protocol, 0u);
    ASSERT_EQ(size, sizeof(float));
    ASSERT_LT(port, kPorts);
    float value = 0;
    std::memcpy(&value, buffer, sizeof value);
    o->written.emplace_back(port, value);
    Lv2UiSessionTest& host = *o->host;
    if (host.audioThread) {
      // The host's audio thread takes it before its next block.
      std::lock_guard<std::mutex> lock(host.portsLock);
      host.fromEditors.emplace_back(port, value);
    } else {
      host.controls[port] = value;
    }
  }

  // An editor opened as a host opens one: instantiate, then every port's
  // value as the host holds it.
  Open& openEditor(testsupport::XWindowId parent) {
    LV2_Feature parentFeature{LV2_UI__parent, reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent))};
    LV2_Feature access{LV2_INSTANCE_ACCESS_URI, instance};
    const LV2_Feature* features[] = {&parentFeature, &access, &mapFeature, nullptr};
    uis.reserve(8);  // the controllers are addresses of these records
    uis.push_back(Open{this, nullptr, {}});
    Open& o = uis.back();
    LV2UI_Widget widget = nullptr;
    testsupport::LogCapture quiet;
    o.handle = ui()->instantiate(ui(), "urn:tarvofx:auv3", TARVO_BINARY_DIR, write, &o, &widget, features);
    EXPECT_NE(o.handle, nullptr);
    sendAllPorts(o);
    return o;
  }
  void sendAllPorts(Open& o) {
    float shown[kPorts];
    {
      std::lock_guard<std::mutex> lock(portsLock);
      std::copy(controls, controls + kPorts, shown);
    }
    for (std::uint32_t p = 0; p < kPorts; ++p) ui()->port_event(o.handle, p, sizeof(float), 0, &shown[p]);
  }
  void closeEditor(Open& o) {
    testsupport::LogCapture quiet;
    ui()->cleanup(o.handle);
    o.handle = nullptr;
  }
  void idle(Open& o, int turns = 3) {
    auto idleInterface = static_cast<const LV2UI_Idle_Interface*>(ui()->extension_data(LV2_UI__idleInterface));
    Lv2EditorUI& editor = *static_cast<Lv2EditorUI*>(o.handle);
    const int target = editor.framesDrawn() + turns;
    testsupport::LogCapture quiet;
    ASSERT_TRUE(idleUntil([&] { return idleInterface->idle(o.handle); }, [&] { return editor.framesDrawn() >= target; }));
  }
  static TarvoFXApp& editorOf(Open& o) {
    return dynamic_cast<TarvoFXApp&>(*static_cast<Lv2EditorUI*>(o.handle)->controller().getEditor());
  }
  void runBlock() { plugin->run(instance, kFrames); }

  // Restores `preset` through the plug-in's state interface, and sets the
  // host's ports to `ports` as a host restoring a saved session does.
  void restore(const TFXPreset& preset, const float* ports) {
    std::vector<std::uint8_t> bytes;
    preset.serialize(bytes);
    document.assign(bytes.begin(), bytes.end());
    auto* state = static_cast<const LV2_State_Interface*>(plugin->extension_data(LV2_STATE__interface));
    ASSERT_NE(state, nullptr);
    auto retrieve = [](LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type,
                       uint32_t* flags) -> const void* {
      auto* self = static_cast<Lv2UiSessionTest*>(handle);
      if (key != map(self, "urn:tarvofx:auv3#document")) return nullptr;
      *size = self->document.size() + 1;
      *type = map(self, LV2_ATOM__String);
      *flags = LV2_STATE_IS_POD;
      return self->document.c_str();
    };
    testsupport::LogCapture quiet;
    ASSERT_EQ(state->restore(instance, retrieve, this, 0, nullptr), LV2_STATE_SUCCESS);
    std::copy(ports, ports + kPorts, controls);
  }
  void expectScenes(const TFXPreset& expected) {
    for (int k = 0; k < 8; ++k) {
      for (int i = 0; i < 16; ++i)
        EXPECT_EQ(live().scenes[k].values[i], expected.scenes[k].values[i]) << "scene " << k << " effect " << i;
      EXPECT_EQ(live().scenes[k].volume, expected.scenes[k].volume) << "scene " << k;
    }
  }
  // The editor wrote the scene and the sixteen amounts and volume of scene `s`.
  void expectWroteScene(const Open& o, int s, const TFXPreset& session) {
    std::map<std::uint32_t, float> last;
    for (const auto& [port, value] : o.written) last[port] = value;
    EXPECT_EQ(last.count(kScenePort), 1u);
    if (last.count(kScenePort)) {
      EXPECT_EQ(last[kScenePort], static_cast<float>(s));
    }
    for (std::uint32_t i = 0; i < 16; ++i) {
      EXPECT_EQ(controls[i], session.scenes[s].values[i]) << "port " << i;
    }
    EXPECT_EQ(controls[kVolumePort], session.scenes[s].volume);
  }

  testsupport::TempDocumentsFolder documents;
  testsupport::ScopedEnvironmentVariable data{"TARVOFX_DATA_DIR", std::string(TARVO_BINARY_DIR) + "/data"};
  std::map<std::string, LV2_URID> ids;
  LV2_URID_Map urid{this, map};
  LV2_Feature mapFeature{LV2_URID__map, &urid};
  std::string document;
  std::vector<Open> uis;
  // While a test runs the plug-in on an audio thread of its own, the host's
  // ports change only there, under this lock (a host's ring buffer).
  bool audioThread = false;
  std::mutex portsLock;
  std::vector<std::pair<std::uint32_t, float>> fromEditors;
};

// A session reopened with the editor open: the host restores the state and
// its stale ports (they show scene A's amounts while scene D plays), the
// editor opens and receives every port, audio runs: no scene changes.
TEST_F(Lv2UiSessionTest, RestoreThenOpenTheEditorWithStalePortsChangesNoScene) {
  const TFXPreset session = distinctScenes(3);
  float stale[kPorts] = {};
  for (int i = 0; i < 16; ++i) stale[i] = session.scenes[0].values[i];
  stale[16] = stale[17] = 0.5f;
  stale[kScenePort] = 3;
  stale[kVolumePort] = 0.9f;
  restore(session, stale);
  Open& editor = openEditor(host);
  for (int i = 0; i < 3; ++i) {
    idle(editor, 1);
    runBlock();
  }
  // The host sends the stale values again (as after a restore with the editor open).
  sendAllPorts(editor);
  idle(editor, 1);
  runBlock();
  EXPECT_EQ(live().currScene, 3);
  expectScenes(session);
  EXPECT_EQ(editorOf(editor).sceneSelector->selected, 3);
}

// A scene chosen in the editor: the editor writes the scene, then the amounts
// and volume of that scene, so the host's controls show what plays; the
// stored scenes stay as they were.
TEST_F(Lv2UiSessionTest, ASceneChosenInTheEditorWritesItsAmountsToTheHost) {
  const TFXPreset session = distinctScenes(0);
  restore(session, controls);
  runBlock();
  Open& editor = openEditor(host);
  idle(editor, 2);
  editor.written.clear();
  editorOf(editor).sceneSelector->onChange(5);
  runBlock();  // the scene plays
  idle(editor, 2);
  expectWroteScene(editor, 5, session);
  runBlock();  // the host's ports come back to the plug-in
  runBlock();
  EXPECT_EQ(live().currScene, 5);
  expectScenes(session);
}

// A scene the host chose before the editor opened (as `jalv -c scene=2` does
// in its first block): the host's amount controls still hold the scene before
// and are sent to the editor as it opens; on its first idle tick the editor
// writes what plays, so the host shows scene C's amounts.
TEST_F(Lv2UiSessionTest, ASceneTheHostChoseBeforeTheEditorOpenedReachesTheHostsControls) {
  const TFXPreset session = distinctScenes(0);
  restore(session, controls);
  runBlock();
  controls[kScenePort] = 2.0f;
  runBlock();
  ASSERT_EQ(live().currScene, 2);
  Open& editor = openEditor(host);
  idle(editor, 2);
  for (std::uint32_t i = 0; i < 16; ++i) EXPECT_EQ(controls[i], session.scenes[2].values[i]) << "port " << i;
  EXPECT_EQ(controls[kVolumePort], session.scenes[2].volume);
  EXPECT_EQ(controls[kScenePort], 2.0f);
  runBlock();  // the host's ports come back to the plug-in
  runBlock();
  EXPECT_EQ(live().currScene, 2);
  expectScenes(session);
}

// What the editor changes in the stored state that no control port carries
// (hold, order, the preset's name) is told to the host through the notify
// port, once per change; a scene chosen in the editor reaches the host
// through its port, and a restore is the host's own doing: neither is told.
TEST_F(Lv2UiSessionTest, EditorChangesNoPortCarriesAreToldToTheHostOnce) {
  alignas(8) std::uint8_t notify[1024];
  plugin->connect_port(instance, 25, notify);
  const LV2_URID sequenceType = map(this, LV2_ATOM__Sequence);
  const LV2_URID objectType = map(this, LV2_ATOM__Object);
  const LV2_URID changed = map(this, LV2_STATE__StateChanged);
  // One block as a host runs it; answers the StateChanged events written.
  auto told = [&] {
    auto* out = reinterpret_cast<LV2_Atom_Sequence*>(notify);
    std::memset(notify, 0xee, sizeof notify);
    out->atom.size = sizeof notify - sizeof(LV2_Atom);
    out->atom.type = map(this, LV2_ATOM__Chunk);
    runBlock();
    if (out->atom.type != sequenceType || out->atom.size > sizeof notify - sizeof(LV2_Atom)) return -1;
    int count = 0;
    LV2_ATOM_SEQUENCE_FOREACH(out, ev) {
      if (ev->body.type == objectType && reinterpret_cast<const LV2_Atom_Object*>(&ev->body)->body.otype == changed)
        ++count;
    }
    return count;
  };
  const TFXPreset session = distinctScenes(0);
  restore(session, controls);
  Open& editor = openEditor(host);
  idle(editor, 2);
  EXPECT_EQ(told(), 0) << "a restore";
  TarvoFXApp& app = editorOf(editor);
  struct Step {
    const char* what;
    std::function<void()> act;
    int events;
  };
  std::vector<int> reversed;
  for (int i = 15; i >= 0; --i) reversed.push_back(i);
  const Step steps[] = {
      {"hold on", [&] { app.holdClear->onHold(true); }, 1},
      {"hold off", [&] { app.holdClear->onHold(false); }, 1},
      {"a new order", [&] { app.sliders->orderChanged(reversed); }, 1},
      {"a name", [&] { app.nameLivePreset("Renamed"); }, 1},
      {"a scene", [&] { app.sceneSelector->onChange(4); }, 0},
      {"a restore", [&] { restore(session, controls); }, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    idle(editor, 1);
    EXPECT_EQ(told(), step.events);
    EXPECT_EQ(told(), 0) << "told again";
  }
  plugin->connect_port(instance, 25, nullptr);
}

// The host changes the scene: the editor shows it and writes the new scene's
// amounts and volume. With two editors, closing one leaves the other following.
TEST_F(Lv2UiSessionTest, TwoEditorsCloseOneTheOtherFollowsTheHost) {
  const TFXPreset session = distinctScenes(0);
  restore(session, controls);
  runBlock();
  Open& a = openEditor(makeHostWindow(1050, 300, 0, 0));
  Open& b = openEditor(makeHostWindow(1050, 300, 0, 320));
  idle(a, 1);
  idle(b, 1);
  closeEditor(a);
  idle(b, 1);
  b.written.clear();
  controls[kScenePort] = 6;
  runBlock();
  ui()->port_event(b.handle, kScenePort, sizeof(float), 0, &controls[kScenePort]);
  idle(b, 2);
  EXPECT_EQ(editorOf(b).sceneSelector->selected, 6);
  EXPECT_EQ(live().currScene, 6);
  for (std::uint32_t i = 0; i < 16; ++i) EXPECT_EQ(controls[i], session.scenes[6].values[i]) << i;
  EXPECT_EQ(controls[kVolumePort], session.scenes[6].volume);
  runBlock();
  runBlock();
  expectScenes(session);

  // A preset restored while the editor is open: the editor shows it and
  // writes what it plays.
  const TFXPreset other = distinctScenes(2);
  restore(other, controls);
  runBlock();
  idle(b, 2);
  EXPECT_EQ(editorOf(b).sceneSelector->selected, 2);
  for (std::uint32_t i = 0; i < 16; ++i) EXPECT_EQ(controls[i], other.scenes[2].values[i]) << i;
  runBlock();
  expectScenes(other);
}

// Editors opened and closed twenty times while the host's audio thread
// writes "scene" every block: the scenes stay as stored, and the last
// editor still follows the scene the host plays. (tools/tsan-plugin.sh runs
// this under ThreadSanitizer.)
TEST_F(Lv2UiSessionTest, EditorsOpenAndCloseWhileTheAudioThreadWritesScenes) {
  const TFXPreset session = distinctScenes(0);
  restore(session, controls);
  runBlock();
  audioThread = true;
  std::atomic<bool> stop{false};
  std::thread audio([&] {
    for (int block = 0; !stop.load(); ++block) {
      {
        std::lock_guard<std::mutex> lock(portsLock);
        for (const auto& [port, value] : fromEditors) controls[port] = value;
        fromEditors.clear();
        controls[kScenePort] = static_cast<float>(block / 4 % 8);
      }
      runBlock();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  for (int round = 0; round < 20; ++round) {
    Open& editor = openEditor(host);
    idle(editor, 2);
    closeEditor(editor);
    uis.clear();
  }
  Open& last = openEditor(host);
  idle(last, 2);
  stop = true;
  audio.join();
  audioThread = false;
  for (const auto& [port, value] : fromEditors) controls[port] = value;
  idle(last, 2);
  const int playing = live().currScene;
  ASSERT_GE(playing, 0);
  ASSERT_LT(playing, 8);
  EXPECT_EQ(editorOf(last).sceneSelector->selected, playing);
  runBlock();
  runBlock();
  expectScenes(session);
}

}  // namespace
