#include "platform/textatlas/TextAtlas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>

#include "FontSurgery.h"

namespace {

// Stands in for a GPU: keeps a copy of the atlas texture as the callbacks
// describe it, and what was drawn.
struct GpuRecorder {
  int width = 0, height = 0;
  std::vector<unsigned char> texture;
  int creates = 0, resizes = 0, updates = 0, destroys = 0;
  std::vector<float> positions, texCoords;
  int errors = 0;
  TextAtlas* atlas = nullptr;

  static GpuRecorder& of(void* user) { return *static_cast<GpuRecorder*>(user); }
  static int create(void* user, int w, int h) {
    GpuRecorder& r = of(user);
    ++r.creates;
    r.width = w;
    r.height = h;
    r.texture.assign(size_t(w * h), 0xAB);  // undefined until uploaded
    return 1;
  }
  static int resize(void* user, int w, int h) {
    ++of(user).resizes;
    --of(user).creates;
    return create(user, w, h);
  }
  static void update(void* user, int* rect, const unsigned char* data) {
    GpuRecorder& r = of(user);
    ++r.updates;
    for (int y = rect[1]; y < rect[3]; ++y) {
      for (int x = rect[0]; x < rect[2]; ++x) {
        r.texture[size_t(y * r.width + x)] = data[size_t(y * r.width + x)];
      }
    }
  }
  static void draw(void* user, const float* p, const float* t, int count) {
    GpuRecorder& r = of(user);
    r.positions.insert(r.positions.end(), p, p + 2 * count);
    r.texCoords.insert(r.texCoords.end(), t, t + 2 * count);
  }
  static void destroy(void* user) { ++of(user).destroys; }
  static void grow(void* user, int error, int) {
    GpuRecorder& r = of(user);
    ++r.errors;
    if (error != TextAtlas::ATLAS_FULL) return;
    int w, h;
    r.atlas->getAtlasSize(&w, &h);
    r.atlas->expandAtlas(w < h ? 2 * w : w, w < h ? h : 2 * h);
  }

  TextAtlasCallbacks callbacks() {
    TextAtlasCallbacks c;
    c.user = this;
    c.create = create;
    c.resize = resize;
    c.update = update;
    c.draw = draw;
    c.destroy = destroy;
    return c;
  }

  // The texels under the first quad drawn, read through its texture
  // coordinates from the texture as it is now.
  std::vector<unsigned char> firstQuadTexels() const {
    const int s0 = int(std::lround(texCoords[0] * width)), t0 = int(std::lround(texCoords[1] * height));
    const int s1 = int(std::lround(texCoords[2] * width)), t1 = int(std::lround(texCoords[3] * height));
    std::vector<unsigned char> out;
    for (int y = t0; y < t1; ++y) {
      for (int x = s0; x < s1; ++x) out.push_back(texture[size_t(y * width + x)]);
    }
    return out;
  }
};

const char* const kFont = "/usr/share/fonts/opentype/dosis/Dosis-Medium.otf";

}  // namespace

TEST(TextAtlas, CreateFailureAndDestroyCallThroughTheCallbacks) {
  GpuRecorder r;
  auto c = r.callbacks();
  c.create = [](void*, int, int) { return 0; };
  EXPECT_EQ(TextAtlas::create(64, 64, TextAtlas::ZERO_TOP_LEFT, c), nullptr);
  EXPECT_EQ(r.destroys, 1);
  EXPECT_EQ(TextAtlas::create(0, 64, TextAtlas::ZERO_TOP_LEFT, r.callbacks()), nullptr);
  EXPECT_EQ(r.destroys, 2);

  TextAtlas* atlas = TextAtlas::create(64, 32, TextAtlas::ZERO_TOP_LEFT, r.callbacks());
  ASSERT_NE(atlas, nullptr);
  EXPECT_EQ(r.creates, 1);
  EXPECT_EQ(r.width, 64);
  EXPECT_EQ(atlas->addFontMem("junk", {1, 2, 3}), -1);
  delete atlas;
  EXPECT_EQ(r.destroys, 3);
}

TEST(TextAtlas, BoundsHoldTheDrawnQuadsAndStartAtThePen) {
  GpuRecorder r;
  std::unique_ptr<TextAtlas> atlas(TextAtlas::create(256, 256, TextAtlas::ZERO_TOP_LEFT, r.callbacks()));
  const int font = atlas->addFontMem("sans", fontsurgery::readFile(kFont));
  ASSERT_EQ(font, 0);
  atlas->setFont(font);
  atlas->setSize(24);

  float empty[4];
  EXPECT_EQ(atlas->textBounds(10, 20, "", empty), 0);
  EXPECT_EQ(empty[0], 10);
  EXPECT_EQ(empty[2], 10);

  float b[4];
  const float advance = atlas->textBounds(10, 40, "Hig", b);
  EXPECT_GT(advance, 20);
  EXPECT_LT(b[1], 40 - 10);  // capitals rise well above the baseline
  EXPECT_GT(b[3], 40);       // the g descends below it
  const float end = atlas->drawText(10, 40, "Hig");
  EXPECT_FLOAT_EQ(end - 10, advance);
  ASSERT_EQ(r.positions.size(), 3u * 6 * 2);
  // Every quad lies within the bounds widened by the one empty texel around
  // each glyph.
  for (size_t i = 0; i < r.positions.size(); i += 2) {
    EXPECT_GE(r.positions[i], b[0] - 1);
    EXPECT_LE(r.positions[i], b[2] + 1);
    EXPECT_GE(r.positions[i + 1], b[1] - 1);
    EXPECT_LE(r.positions[i + 1], b[3] + 1);
  }
  for (float t : r.texCoords) {
    EXPECT_GE(t, 0);
    EXPECT_LE(t, 1);
  }
}

TEST(TextAtlas, GlyphsPlacedBeforeGrowthKeepTheirTexels) {
  GpuRecorder r;
  std::unique_ptr<TextAtlas> atlas(TextAtlas::create(64, 64, TextAtlas::ZERO_TOP_LEFT, r.callbacks()));
  r.atlas = atlas.get();
  atlas->setErrorCallback(GpuRecorder::grow, &r);
  atlas->setFont(atlas->addFontMem("sans", fontsurgery::readFile(kFont)));
  atlas->setSize(40);

  atlas->drawText(0, 50, "Q");
  const auto before = r.firstQuadTexels();
  ASSERT_FALSE(before.empty());
  int lit = 0;
  for (unsigned char v : before) lit += v > 128;
  EXPECT_GT(lit, 20);

  r.positions.clear();
  r.texCoords.clear();
  atlas->drawText(0, 50, "ABCDEFGHIJKLMNOPRSTUVWXYZ");
  EXPECT_GT(r.errors, 0);
  EXPECT_GT(r.resizes, 0);
  int w, h;
  atlas->getAtlasSize(&w, &h);
  EXPECT_GT(w * h, 64 * 64);
  EXPECT_EQ(w, r.width);

  r.positions.clear();
  r.texCoords.clear();
  atlas->drawText(0, 50, "Q");
  EXPECT_EQ(r.firstQuadTexels(), before);
}

TEST(TextAtlas, GrowthWithoutRoomDrawsWhatFits) {
  GpuRecorder r;
  std::unique_ptr<TextAtlas> atlas(TextAtlas::create(16, 16, TextAtlas::ZERO_TOP_LEFT, r.callbacks()));
  atlas->setFont(atlas->addFontMem("sans", fontsurgery::readFile(kFont)));
  atlas->setSize(60);
  // No error hook: the glyphs do not fit, only their advances count.
  EXPECT_GT(atlas->drawText(0, 60, "WW"), 40);
  EXPECT_TRUE(r.positions.empty());
  EXPECT_FALSE(atlas->expandAtlas(100000, 16));
  EXPECT_TRUE(atlas->expandAtlas(8, 8));  // never shrinks
  int w, h;
  atlas->getAtlasSize(&w, &h);
  EXPECT_EQ(w, 16);
}

namespace {

// The columns (on the drawing's x axis) that hold ink of quad `q`, and its
// strongest texel.
struct QuadInk {
  int left = 1 << 30, right = -1, peak = 0;
};
QuadInk inkOfQuad(const GpuRecorder& r, size_t q) {
  const float* p = &r.positions[q * 12];
  const float* t = &r.texCoords[q * 12];
  const int x0 = int(std::lround(p[0]));
  const int s0 = int(std::lround(t[0] * r.width)), t0 = int(std::lround(t[1] * r.height));
  const int s1 = int(std::lround(t[2] * r.width)), t1 = int(std::lround(t[3] * r.height));
  QuadInk ink;
  for (int y = t0; y < t1; ++y) {
    for (int x = s0; x < s1; ++x) {
      const int v = r.texture[size_t(y * r.width + x)];
      if (v == 0) continue;
      ink.left = std::min(ink.left, x0 + x - s0);
      ink.right = std::max(ink.right, x0 + x - s0);
      ink.peak = std::max(ink.peak, v);
    }
  }
  return ink;
}

}  // namespace

// At 15 pixels the full stop of "-22.3" is about a pixel wide: it gets full
// ink at its strongest texel and a clear column on each side, within the
// room the font's advances give it, so the text is no longer than its parts.
// At 30 pixels it is wide enough to stand clear anyway.
TEST(TextAtlas, SmallMarksKeepTheirInkAndAClearColumnOnEachSide) {
  struct Case {
    float size;
    bool small;
  };
  for (const Case c : {Case{15, true}, Case{30, false}}) {
    SCOPED_TRACE(c.size);
    GpuRecorder r;
    std::unique_ptr<TextAtlas> atlas(TextAtlas::create(256, 256, TextAtlas::ZERO_TOP_LEFT, r.callbacks()));
    atlas->setFont(atlas->addFontMem("sans", fontsurgery::readFile(kFont)));
    atlas->setSize(c.size);
    const float end = atlas->drawText(10, 40, "-22.3");
    ASSERT_EQ(r.positions.size(), 5u * 6 * 2);
    const QuadInk two = inkOfQuad(r, 2), point = inkOfQuad(r, 3), three = inkOfQuad(r, 4);
    ASSERT_GE(point.right, point.left);
    EXPECT_EQ(point.peak, 255);
    if (c.small) {
      EXPECT_GE(point.left, two.right + 2);
      EXPECT_GE(three.left, point.right + 2);
    }
    // The pairs here have no kerning in this font: the text is as long as
    // its parts, at every size.
    const float parts = atlas->textBounds(0, 0, "-22", nullptr) + atlas->textBounds(0, 0, ".", nullptr) +
                        atlas->textBounds(0, 0, "3", nullptr);
    EXPECT_FLOAT_EQ(end - 10, parts);
  }
}
