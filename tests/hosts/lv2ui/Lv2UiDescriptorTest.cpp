// The editor as an LV2 host meets it: lv2ui_descriptor, the features a host
// offers, and the plug-in instance reached through instance-access.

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
#include "support/StreamCapture.h"

namespace {

// A host's URID map and log, recording what the plug-in logs.
struct FakeHost {
  std::map<std::string, LV2_URID> ids;
  std::vector<std::pair<LV2_URID, std::string>> lines;

  static LV2_URID map(LV2_URID_Map_Handle handle, const char* uri) {
    auto& ids = static_cast<FakeHost*>(handle)->ids;
    auto [it, added] = ids.try_emplace(uri, static_cast<LV2_URID>(ids.size() + 1));
    return it->second;
  }
  static int vprintf(LV2_Log_Handle handle, LV2_URID type, const char* fmt, va_list args) {
    char text[1024];
    const int n = std::vsnprintf(text, sizeof text, fmt, args);
    static_cast<FakeHost*>(handle)->lines.emplace_back(type, text);
    return n;
  }
  static int printf(LV2_Log_Handle handle, LV2_URID type, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const int n = vprintf(handle, type, fmt, args);
    va_end(args);
    return n;
  }

  LV2_URID_Map urid{this, map};
  LV2_Log_Log log{this, printf, vprintf};
  LV2_Feature mapFeature{LV2_URID__map, &urid};
  LV2_Feature logFeature{LV2_LOG__log, &log};
};

class Lv2UiDescriptorTest : public testsupport::EditorWindowFixture {};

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
  LV2_Feature access{LV2_INSTANCE_ACCESS_URI, &notAPlugin};
  const LV2_Feature* features[] = {&access, &fake.mapFeature, &fake.logFeature, nullptr};
  LV2UI_Widget widget = nullptr;
  const LV2UI_Descriptor* d = lv2ui_descriptor(0);
  EXPECT_EQ(d->instantiate(d, "urn:tarvofx:auv3", "/nowhere", nullptr, nullptr, &widget, features), nullptr);
  ASSERT_EQ(fake.lines.size(), 1u);
  EXPECT_NE(fake.lines[0].second.find("parent window"), std::string::npos) << fake.lines[0].second;
}

}  // namespace
