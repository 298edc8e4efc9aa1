/*
 * Exercises TFXPreset's JSON form. Writing gives a fixed byte layout with shortest-double floats
 * and leaves out scene 8 and xyDirty. Reading accepts absent, null or extra members, truncates and
 * limits numbers, and sets xyDirty from currScene. A rejected document logs an error and leaves
 * every member as it was. The tests also cover writing values that are out of range or not finite,
 * loading from a file, copyStateFrom and updateXYScene. Most tests start from distinctivePreset so
 * that any member a read fails to set or overwrites shows up as a difference.
 */
#include "engine/TFXPreset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "EngineTestDoubles.h"
#include "framework/core/Files.h"
#include "support/StreamCapture.h"
#include "support/TempFolder.h"

using enginetest::bytesOf;

namespace {

// Serializes into a byte vector and returns it as a string, so whole documents or fragments can be
// compared as text.
std::string textOf(const TFXPreset& p) {
  std::vector<std::uint8_t> out;
  p.serialize(out);
  return {out.begin(), out.end()};
}

// The text a default scene writes. Its volume 0.857f appears as the shortest text of its widened
// double, 0.8569999933242798.
const std::string kDefaultScene =
    "{\"values\":[0.0,0.5,0.0,0.0,0.0,0.0,0.0,0.5,0.0,0.0,0.0,0.0,0.0,0.5,0.0,0.0],"
    "\"volume\":0.8569999933242798}";

// Joins `count` copies of `scene` with commas inside brackets; a count of 0 gives "[]".
std::string scenesJson(int count, const std::string& scene = kDefaultScene) {
  std::string s = "[";
  for (int k = 0; k < count; ++k) s += (k ? "," : "") + scene;
  return s + "]";
}

const std::string kOrder = "[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]";

// A preset unlike the defaults in every member, scene 8 and xyDirty included.
TFXPreset distinctivePreset() {
  // Every value stays inside 0 to 1 (the largest is scene 8, entry 15: 143 / 200 = 0.715), so a
  // read's limits leave them unchanged. Volumes run from 0.01 to 0.09.
  TFXPreset p("Kept");
  p.currScene = 5;
  p.holding = true;
  p.x = 0.1f;
  p.y = 0.9f;
  for (int i = 0; i < 16; ++i) p.order[i] = 15 - i;
  for (int k = 0; k < 9; ++k) {
    p.scenes[k].volume = 0.01f * static_cast<float>(k + 1);
    for (int i = 0; i < 16; ++i) p.scenes[k].values[i] = static_cast<float>(k * 16 + i) / 200.0f;
  }
  p.xyDirty = true;
  return p;
}

// Floats are compared with exact equality, so a write followed by a read must give back
// bit-identical values.
void expectSameState(const TFXPreset& a, const TFXPreset& b) {
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.currScene, b.currScene);
  EXPECT_EQ(a.holding, b.holding);
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  EXPECT_EQ(a.xyDirty, b.xyDirty);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(a.order[i], b.order[i]) << "order " << i;
  for (int k = 0; k < 9; ++k) {
    EXPECT_EQ(a.scenes[k].volume, b.scenes[k].volume) << "scene " << k;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(a.scenes[k].values[i], b.scenes[k].values[i]);
  }
}

}  // namespace

// Members are written in alphabetical order, with eight scenes and neither scene 8 nor xyDirty.
TEST(TFXPreset, DefaultPresetIsWrittenByteForByte) {
  const std::string expected = "{\"currScene\":0,\"holding\":false,\"name\":\"Init\",\"order\":" +
                               kOrder + ",\"scenes\":" + scenesJson(8) + ",\"x\":0.5,\"y\":0.5}";
  EXPECT_EQ(textOf(TFXPreset("Init")), expected);
}

// A float is widened to double and written as that double's shortest text, and a whole number
// keeps its ".0".
TEST(TFXPreset, FloatsAreTheShortestTextOfTheirDouble) {
  TFXPreset p("f");
  p.x = 0.1f;  // 0.100000001490116119384765625 as a double
  p.y = 1.0f;
  p.scenes[0].values[0] = 0.25f;
  const std::string text = textOf(p);
  EXPECT_NE(text.find("\"x\":0.10000000149011612"), std::string::npos) << text;
  EXPECT_NE(text.find("\"y\":1.0}"), std::string::npos) << text;
  EXPECT_NE(text.find("{\"values\":[0.25,0.5,"), std::string::npos) << text;
}

TEST(TFXPreset, RoundTripKeepsEveryStoredMember) {
  TFXPreset written = distinctivePreset();
  // Quotes, a backslash, two- and four-byte UTF-8 sequences and a newline must all survive
  // escaping and unescaping.
  written.name = "Dub \"Sirens\" \\ \xC3\xA9t\xC3\xA9 \xF0\x9F\x8E\xB9\n";
  // Reading back currScene 5 gives xyDirty false, so the written preset has to match that.
  written.xyDirty = false;
  std::vector<std::uint8_t> bytes;
  written.serialize(bytes);

  TFXPreset read("");
  ASSERT_TRUE(read.deserialize(bytes));
  // Scene 8 is never stored: the reader keeps its own.
  for (int i = 0; i < 16; ++i) read.scenes[8].values[i] = written.scenes[8].values[i];
  read.scenes[8].volume = written.scenes[8].volume;
  expectSameState(read, written);
}

TEST(TFXPreset, SceneEightAndTheDirtyFlagAreNeverWritten) {
  TFXPreset p("x");
  p.scenes[8].values[3] = 0.123f;
  p.scenes[8].volume = 0.321f;
  p.xyDirty = true;
  const std::string text = textOf(p);
  EXPECT_EQ(text.find("0.123"), std::string::npos);
  EXPECT_EQ(text.find("0.321"), std::string::npos);
  EXPECT_EQ(text.find("xyDirty"), std::string::npos);
  // Changing only scene 8 and xyDirty must not change a single byte of the output.
  EXPECT_EQ(text, textOf(TFXPreset("x")));
}

TEST(TFXPreset, AbsentOrNullOptionalMembersKeepTheirValues) {
  const std::string scene = "{\"values\":[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1]}";
  const std::string doc = "{\"name\":\"New\",\"order\":[1,0,2,3,4,5,6,7,8,9,10,11,12,13,14,15],"
                          "\"x\":null,\"scenes\":" + scenesJson(8, scene) + "}";
  TFXPreset p = distinctivePreset();
  // A copy taken before the read, so every member the document leaves out can be checked against
  // it.
  const TFXPreset before = p;
  auto bytes = bytesOf(doc);
  ASSERT_TRUE(p.deserialize(bytes));

  EXPECT_EQ(p.name, "New");
  EXPECT_EQ(p.order[0], 1);
  EXPECT_EQ(p.order[1], 0);
  EXPECT_EQ(p.order[15], 15);
  EXPECT_EQ(p.currScene, before.currScene);
  // distinctivePreset sets xyDirty to true; the read recomputes it from currScene, which stays 5.
  EXPECT_FALSE(p.xyDirty);  // scene 5 is no XY mix
  EXPECT_EQ(p.holding, before.holding);
  EXPECT_EQ(p.x, before.x);
  EXPECT_EQ(p.y, before.y);
  for (int k = 0; k < 8; ++k) {
    // These scenes have no "volume", so each keeps its earlier value, while the integer values 1
    // are read as numbers.
    EXPECT_EQ(p.scenes[k].volume, before.scenes[k].volume);
    for (float v : p.scenes[k].values) EXPECT_EQ(v, 1.0f);
  }
  for (int i = 0; i < 16; ++i) EXPECT_EQ(p.scenes[8].values[i], before.scenes[8].values[i]);
}

TEST(TFXPreset, ExtraEntriesAreIgnoredAndNumbersConverted) {
  // A 17th order entry, a ninth scene and unknown members are never looked at.
  std::string scenes = scenesJson(8);
  // Inserts at the position of the closing bracket, so the array gains a ninth scene and a string
  // after the eight real ones.
  scenes.insert(scenes.size() - 1, ",{\"values\":[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1]},\"junk\"");
  const std::string doc = "{\"name\":\"n\",\"currScene\":2.9,\"holding\":true,"
                          "\"order\":[15,14,13,12,11,10,9,8,7,6,5,4,3,2,1,0,\"extra\"],"
                          "\"scenes\":" + scenes + ",\"comment\":[1,2]}";
  TFXPreset p = distinctivePreset();
  const TFXScene scene8 = p.scenes[8];
  auto bytes = bytesOf(doc);
  ASSERT_TRUE(p.deserialize(bytes)) << doc;
  // 2.9 truncates to 2 rather than rounding to 3.
  EXPECT_EQ(p.currScene, 2);
  EXPECT_TRUE(p.holding);
  EXPECT_EQ(p.order[0], 15);
  EXPECT_EQ(p.order[15], 0);
  // Scene 7 comes from the eighth default scene, not from the ninth entry's values of 1.
  EXPECT_EQ(p.scenes[7].values[0], 0.0f);
  EXPECT_EQ(p.scenes[8].volume, scene8.volume);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(p.scenes[8].values[i], scene8.values[i]);
}

TEST(TFXPreset, OutOfRangeAmountsVolumesAndPositionAreLimited) {
  const std::string scene =
      "{\"values\":[1.5,-0.2,1e30,0,0,0,0,0.5,0,0,0,0,0,0.5,0,-1e30],\"volume\":3}";
  const std::string doc = "{\"name\":\"loud\",\"order\":" + kOrder + ",\"x\":-4,\"y\":7,"
                          "\"currScene\":-0.5,\"scenes\":" + scenesJson(8, scene) + "}";
  TFXPreset p("");
  auto bytes = bytesOf(doc);
  ASSERT_TRUE(p.deserialize(bytes));
  // Truncated to 0 and so accepted, whereas "currScene":-1 in RejectedDocumentsChangeNothing
  // fails.
  EXPECT_EQ(p.currScene, 0);  // -0.5 truncates toward zero
  EXPECT_EQ(p.x, 0.0f);
  EXPECT_EQ(p.y, 1.0f);
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(p.scenes[k].volume, 1.0f);
    EXPECT_EQ(p.scenes[k].values[0], 1.0f);
    EXPECT_EQ(p.scenes[k].values[1], 0.0f);
    EXPECT_EQ(p.scenes[k].values[2], 1.0f);
    EXPECT_EQ(p.scenes[k].values[15], 0.0f);
  }
}

TEST(TFXPreset, APresetInTheXYMixComesBackMarkedForMixing) {
  const std::string doc =
      "{\"name\":\"xy\",\"currScene\":8,\"order\":" + kOrder + ",\"scenes\":" + scenesJson(8) + "}";
  TFXPreset p("");
  auto bytes = bytesOf(doc);
  ASSERT_TRUE(p.deserialize(bytes));
  EXPECT_EQ(p.currScene, 8);
  // A preset stored in scene 8 must be marked so the XY mix is recomputed.
  EXPECT_TRUE(p.xyDirty);
}

// Every document here breaks one rule; each must leave the preset exactly as
// it was, the name included, and log the error line.
TEST(TFXPreset, RejectedDocumentsChangeNothing) {
  // Left without its closing brace so `with` can add one more member after the scenes.
  const std::string head = "{\"name\":\"Bad\",\"order\":" + kOrder + ",\"scenes\":" + scenesJson(8);
  const std::string good = head + "}";
  auto with = [&](const std::string& member) { return head + "," + member + "}"; };
  auto scenesWith = [&](const std::string& scene) {
    return "{\"name\":\"Bad\",\"order\":" + kOrder + ",\"scenes\":[" + scene + "," +
           scenesJson(7).substr(1) + "}";
  };
  auto orderOf = [&](const std::string& order) {
    return "{\"name\":\"Bad\",\"order\":" + order + ",\"scenes\":" + scenesJson(8) + "}";
  };
  struct Case {
    const char* what;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"empty bytes", ""},
      {"not JSON", "preset"},
      {"an array at the top", "[" + good + "]"},
      {"trailing text", good + " x"},
      {"a second value", good + "{}"},
      {"bad UTF-8 in the name", "{\"name\":\"B\xC3\x28\",\"order\":" + kOrder + ",\"scenes\":" +
                                    scenesJson(8) + "}"},
      {"overlong UTF-8", "{\"name\":\"\xC0\xAF\",\"order\":" + kOrder + ",\"scenes\":" +
                             scenesJson(8) + "}"},
      {"no name", "{\"order\":" + kOrder + ",\"scenes\":" + scenesJson(8) + "}"},
      {"a number as name",
       "{\"name\":5,\"order\":" + kOrder + ",\"scenes\":" + scenesJson(8) + "}"},
      {"no order", "{\"name\":\"Bad\",\"scenes\":" + scenesJson(8) + "}"},
      {"15 order entries", orderOf("[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14]")},
      {"a string in order", orderOf("[0,1,2,\"3\",4,5,6,7,8,9,10,11,12,13,14,15]")},
      {"a boolean in order", orderOf("[0,true,2,3,4,5,6,7,8,9,10,11,12,13,14,15]")},
      {"an id twice", orderOf("[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,14]")},
      {"an id of 16", orderOf("[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,16]")},
      {"a negative id", orderOf("[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,-1]")},
      {"order as an object", orderOf("{\"0\":0}")},
      {"currScene 9", with("\"currScene\":9")},
      {"currScene -1", with("\"currScene\":-1")},
      {"currScene huge", with("\"currScene\":1e300")},
      {"currScene as text", with("\"currScene\":\"2\"")},
      {"currScene as boolean", with("\"currScene\":true")},
      {"holding as a number", with("\"holding\":1")},
      {"x as text", with("\"x\":\"0.5\"")},
      {"y as boolean", with("\"y\":false")},
      {"x beyond double range", with("\"x\":1e999")},
      {"no scenes", "{\"name\":\"Bad\",\"order\":" + kOrder + "}"},
      {"7 scenes", "{\"name\":\"Bad\",\"order\":" + kOrder + ",\"scenes\":" + scenesJson(7) + "}"},
      {"a scene that is a number", scenesWith("3")},
      {"a scene without values", scenesWith("{\"volume\":0.5}")},
      {"15 values", scenesWith("{\"values\":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]}")},
      {"a boolean value", scenesWith("{\"values\":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,false]}")},
      {"a null value", scenesWith("{\"values\":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,null]}")},
      {"volume as text",
       scenesWith("{\"values\":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0],\"volume\":\"loud\"}")},
      {"volume as boolean",
       scenesWith("{\"values\":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0],\"volume\":true}")},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh distinctivePreset, because a read that failed halfway could
    // otherwise carry changes into the next case.
    TFXPreset p = distinctivePreset();
    const TFXPreset before = p;
    auto bytes = bytesOf(c.text);
    // Collects log output for this case only, so the error line can be found in it.
    testsupport::LogCapture log;
    EXPECT_FALSE(p.deserialize(bytes)) << c.what;
    EXPECT_NE(log.text().find("[error] Error parsing in TFXPreset::deserialize()\n"),
              std::string::npos)
        << c.what;
    // Labels the failures from expectSameState with the case; the two checks above carry the label
    // in their own messages.
    SCOPED_TRACE(c.what);
    expectSameState(p, before);
  }
  // The base document itself, with blanks around it, is accepted.
  TFXPreset p("");
  // Blanks, newlines and tabs around the document are accepted, unlike trailing text or a second
  // value.
  auto bytes = bytesOf(" \n" + good + "\t ");
  EXPECT_TRUE(p.deserialize(bytes));
  EXPECT_EQ(p.name, "Bad");
}

TEST(TFXPreset, WritingAlwaysGivesADocumentThatReadsBack) {
  // The byte 0xFF is not valid UTF-8; after the round trip the name holds U+FFFD (EF BF BD) in its
  // place.
  TFXPreset p("Bad \xFF name");  // not UTF-8: written with a replacement character
  p.scenes[2].values[1] = std::numeric_limits<float>::quiet_NaN();
  p.scenes[2].values[4] = 5.0f;
  p.scenes[3].volume = std::numeric_limits<float>::quiet_NaN();
  p.x = -std::numeric_limits<float>::infinity();
  p.order[0] = 1;  // not a permutation any more
  std::vector<std::uint8_t> bytes;
  // JSON has no NaN or infinity, so a successful read afterwards shows the writer replaced those
  // values.
  ASSERT_NO_THROW(p.serialize(bytes));

  TFXPreset read("");
  ASSERT_TRUE(read.deserialize(bytes));
  EXPECT_EQ(read.name, "Bad \xEF\xBF\xBD name");
  // The NaN becomes 0.5 and the 5.0 becomes 1; the NaN volume reads back as 0.857, the -infinity x
  // as 0, and the broken order as 0 to 15.
  EXPECT_EQ(read.scenes[2].values[1], 0.5f);  // PITCH rests at 0.5
  EXPECT_EQ(read.scenes[2].values[4], 1.0f);
  EXPECT_EQ(read.scenes[3].volume, 0.857f);
  EXPECT_EQ(read.x, 0.0f);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(read.order[i], i);
}

TEST(TFXPreset, ConstructorReadsAPresetFile) {
  testsupport::TempFolder folder;
  TFXPreset saved("From file");
  saved.holding = true;
  std::vector<std::uint8_t> bytes;
  saved.serialize(bytes);
  const std::string path = folder.path() + "/From file.tarvopreset";
  ASSERT_TRUE(writeFile(path, bytes));

  // Given a file path, the constructor loads the file, and the name comes from the document inside
  // it.
  TFXPreset loaded(path);
  EXPECT_EQ(loaded.name, "From file");
  EXPECT_TRUE(loaded.holding);

  // Both captures hold whatever the failing load below prints or logs while they are alive.
  testsupport::StreamCapture out(1);
  testsupport::LogCapture log;
  const std::string missing = folder.path() + "/none.tarvopreset";
  TFXPreset fallback(missing);
  // When the file is missing, the path itself becomes the name and every other member keeps its
  // default.
  EXPECT_EQ(fallback.name, missing);
  EXPECT_FALSE(fallback.holding);
  EXPECT_EQ(fallback.scenes[0].volume, 0.857f);
}

TEST(TFXPreset, CopyStateLeavesTheNameAlone) {
  TFXPreset target("Mine");
  const TFXPreset source = distinctivePreset();
  // Copies every member except the name; the test then sets the name by hand so the whole state
  // can be compared.
  target.copyStateFrom(source);
  EXPECT_EQ(target.name, "Mine");
  target.name = source.name;
  expectSameState(target, source);
}

TEST(TFXPreset, UpdateXYSceneMixesOnlyInTheDirtyXYMix) {
  TFXPreset p("");
  p.scenes[0].volume = 0.2f;
  p.scenes[1].volume = 0.6f;
  p.scenes[0].values[4] = 1.0f;
  std::vector<float> weights(8, 0.0f);
  weights[0] = weights[1] = 0.5f;

  p.currScene = 3;
  p.xyDirty = true;
  const TFXScene before = p.scenes[8];
  // With currScene 3 the call does nothing, even though xyDirty is set: scene 8 is unchanged and
  // the flag stays true.
  p.updateXYScene(weights);
  EXPECT_TRUE(p.xyDirty);
  EXPECT_EQ(p.scenes[8].volume, before.volume);
  EXPECT_EQ(p.scenes[8].values[4], before.values[4]);

  p.currScene = 8;
  // In scene 8 with the flag set, the mix is computed and the flag is cleared.
  p.updateXYScene(weights);
  EXPECT_FALSE(p.xyDirty);
  EXPECT_FLOAT_EQ(p.scenes[8].volume, 0.4f);
  EXPECT_FLOAT_EQ(p.scenes[8].values[4], 0.5f);
  EXPECT_FLOAT_EQ(p.scenes[8].values[1], 0.5f);
}
