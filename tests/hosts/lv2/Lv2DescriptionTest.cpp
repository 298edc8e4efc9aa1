// What hosts show of the plug-in, read from the bundle through lilv: its
// class, maintainer, version, comments and units, the editor in a library
// of its own, and the presets among the plug-in's own files.

#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/ui/ui.h>

#include <string>

#include "LilvHost.h"

namespace {

using lilvhost::World;

constexpr const char* kRdfs = "http://www.w3.org/2000/01/rdf-schema#";
constexpr const char* kUnits = "http://lv2plug.in/ns/extensions/units#";
constexpr const char* kCore = "http://lv2plug.in/ns/lv2core#";

// The one value of `predicate` on `subject` as text; empty when there is none.
std::string valueOf(World& w, const LilvNode* subject, const std::string& predicate) {
  LilvNode* p = lilv_new_uri(w.world, predicate.c_str());
  LilvNode* v = lilv_world_get(w.world, subject, p, nullptr);
  std::string text = v != nullptr ? lilv_node_as_string(v) : "";
  lilv_node_free(v);
  lilv_node_free(p);
  return text;
}

TEST(Lv2Description, ClassMaintainerAndVersionAreWhatHostsList) {
  World& w = World::get();
  ASSERT_NE(w.plugin, nullptr);
  // The class as the description states it (the test's world loads only
  // the bundle, not the vocabulary that lilv's class lookup needs).
  const LilvNode* uri = lilv_plugin_get_uri(w.plugin);
  LilvNode* type = lilv_new_uri(w.world, "http://www.w3.org/1999/02/22-rdf-syntax-ns#type");
  LilvNode* delay = lilv_new_uri(w.world, LV2_CORE__DelayPlugin);
  EXPECT_TRUE(lilv_world_ask(w.world, uri, type, delay));
  lilv_node_free(delay);
  lilv_node_free(type);
  // The maintainer's name (doap:maintainer) is what hosts show as "by".
  LilvNode* maintainer = lilv_plugin_get_author_name(w.plugin);
  ASSERT_NE(maintainer, nullptr);
  EXPECT_STREQ(lilv_node_as_string(maintainer), "Tarvo FX");
  lilv_node_free(maintainer);
  EXPECT_EQ(valueOf(w, uri, std::string(kCore) + "minorVersion"), "2");
  EXPECT_EQ(valueOf(w, uri, std::string(kCore) + "microVersion"), "0");
  EXPECT_NE(valueOf(w, uri, std::string(kRdfs) + "comment").find("multi-effect"), std::string::npos);
}

TEST(Lv2Description, EveryPortIsExplainedAndTheVolumeIsAGain) {
  World& w = World::get();
  LilvNode* comment = lilv_new_uri(w.world, (std::string(kRdfs) + "comment").c_str());
  LilvNode* unit = lilv_new_uri(w.world, (std::string(kUnits) + "unit").c_str());
  const std::uint32_t ports = lilv_plugin_get_num_ports(w.plugin);
  for (std::uint32_t i = 0; i < ports; ++i) {
    const LilvPort* port = lilv_plugin_get_port_by_index(w.plugin, i);
    const std::string symbol = lilv_node_as_string(lilv_port_get_symbol(w.plugin, port));
    SCOPED_TRACE(symbol);
    LilvNodes* comments = lilv_port_get_value(w.plugin, port, comment);
    EXPECT_EQ(comments != nullptr ? lilv_nodes_size(comments) : 0u, 1u);
    lilv_nodes_free(comments);
    LilvNodes* units = lilv_port_get_value(w.plugin, port, unit);
    if (symbol == "volume") {
      ASSERT_NE(units, nullptr);
      EXPECT_STREQ(lilv_node_as_uri(lilv_nodes_get_first(units)), (std::string(kUnits) + "coef").c_str());
    } else {
      EXPECT_TRUE(units == nullptr || lilv_nodes_size(units) == 0);
    }
    lilv_nodes_free(units);
  }
  lilv_node_free(comment);
  lilv_node_free(unit);
}

TEST(Lv2Description, TheEditorIsALibraryOfItsOwnAndThePresetsArePartOfThePlugin) {
  World& w = World::get();
  LilvUIs* uis = lilv_plugin_get_uis(w.plugin);
  ASSERT_EQ(lilv_uis_size(uis), 1u);
  const LilvUI* ui = lilv_uis_get(uis, lilv_uis_begin(uis));
  const std::string uiBinary = lilv_node_as_uri(lilv_ui_get_binary_uri(ui));
  const std::string binary = lilv_node_as_uri(lilv_plugin_get_library_uri(w.plugin));
  EXPECT_NE(uiBinary, binary);
  EXPECT_NE(uiBinary.find("/tarvofx-auv3-ui.so"), std::string::npos) << uiBinary;
  LilvNode* x11 = lilv_new_uri(w.world, LV2_UI__X11UI);
  EXPECT_TRUE(lilv_ui_is_a(ui, x11));
  lilv_node_free(x11);
  lilv_uis_free(uis);

  bool presets = false;
  const LilvNodes* files = lilv_plugin_get_data_uris(w.plugin);
  LILV_FOREACH(nodes, i, files) {
    const std::string file = lilv_node_as_uri(lilv_nodes_get(files, i));
    if (file.size() >= 11 && file.compare(file.size() - 11, 11, "presets.ttl") == 0) presets = true;
  }
  EXPECT_TRUE(presets) << "presets.ttl is not among the plug-in's own files";
}

}  // namespace
