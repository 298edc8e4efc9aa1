// Text kerns: the pen moves by the font's pair kerning between glyphs, in
// measured and in drawn text. Expected values come from the font's own
// tables, read by the test.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "FontSurgery.h"
#include "KerningReference.h"
#include "platform/textatlas/TextAtlas.h"

namespace {

// ProggyTiny with a kerning table holding one pair, "T" then "o".
constexpr int kProggyKern = -300;
fontsurgery::Bytes proggyWithKerning() {
  using namespace fontsurgery;
  const Bytes original = readFile(kTrueType);
  Font font = Font::split(original);
  Bytes kern = {0, 0, 0, 1, 0, 0, 0, 20, 0, 1, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  put16(kern, 18, uint32_t(glyphOf(original, 'T')));
  put16(kern, 20, uint32_t(glyphOf(original, 'o')));
  put16(kern, 22, uint32_t(kProggyKern) & 0xFFFF);
  font.tables.push_back({"kern", kern});
  return font.join();
}

// Draws nowhere; keeps the quads the atlas hands over.
struct Quads {
  std::vector<float> positions;
  static void draw(void* user, const float* p, const float*, int count) {
    auto& q = static_cast<Quads*>(user)->positions;
    q.insert(q.end(), p, p + 2 * count);
  }
};

class Atlas {
 public:
  Atlas(const fontsurgery::Bytes& font, float size) {
    callbacks.user = &quads;
    callbacks.draw = Quads::draw;
    atlas = TextAtlas::create(512, 512, TextAtlas::ZERO_TOP_LEFT, callbacks);
    atlas->setFont(atlas->addFontMem("sans", font));
    atlas->setSize(size);
  }
  ~Atlas() { delete atlas; }
  float advance(const std::string& text) { return atlas->textBounds(0, 0, text, nullptr); }
  // Left edge of the last glyph's quad when the text is drawn at 0.
  float lastQuadLeft(const std::string& text) {
    quads.positions.clear();
    atlas->drawText(0, 0, text);
    return quads.positions.at(quads.positions.size() - 12);
  }
  TextAtlas* atlas = nullptr;

 private:
  Quads quads;
  TextAtlasCallbacks callbacks;
};

struct Pair {
  const char* text;
  int left, right;  // glyphs
  float kern;       // pixels, from the font's tables
  float advances;   // the two advances in pixels, summed
};

Pair pairOf(const fontsurgery::Bytes& font, const char* text, float pixels) {
  namespace ref = kerningreference;
  const float scale = ref::scaleForPixelHeight(font, pixels);
  const int left = ref::glyph(font, uint8_t(text[0])), right = ref::glyph(font, uint8_t(text[1]));
  return {text, left, right, float(ref::kernUnits(font, left, right)) * scale,
          float(ref::advanceUnits(font, left)) * scale + float(ref::advanceUnits(font, right)) * scale};
}

}  // namespace

TEST(Kerning, MeasuredAdvanceIsTheAdvancesPlusTheFontsKerning) {
  struct Case {
    const char* name;
    fontsurgery::Bytes font;
    std::vector<const char*> kerned, plain;
  } cases[] = {
      {"glyph positioning (Dosis)", fontsurgery::readFile(fontsurgery::kOpenType), {"To", "TA", "AV", "Yo"}, {"HH"}},
      {"kerning table (ProggyTiny)", proggyWithKerning(), {"To"}, {"TA", "oT"}},
  };
  constexpr float kPixels = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Atlas atlas(c.font, kPixels);
    for (const char* text : c.kerned) {
      SCOPED_TRACE(text);
      const Pair p = pairOf(c.font, text, kPixels);
      // Visibly tighter: more than a pixel at this size.
      EXPECT_LT(p.kern, -1.0f);
      EXPECT_NEAR(atlas.advance(text), p.advances + p.kern, 1e-3);
    }
    for (const char* text : c.plain) {
      SCOPED_TRACE(text);
      const Pair p = pairOf(c.font, text, kPixels);
      EXPECT_EQ(p.kern, 0);
      EXPECT_NEAR(atlas.advance(text), p.advances, 1e-3);
    }
  }
}

TEST(Kerning, DrawnSecondGlyphMovesByTheKerning) {
  const fontsurgery::Bytes font = fontsurgery::readFile(fontsurgery::kOpenType);
  constexpr float kPixels = 40;
  Atlas atlas(font, kPixels);
  for (const char* text : {"To", "TA"}) {
    SCOPED_TRACE(text);
    const Pair p = pairOf(font, text, kPixels);
    const float alone = atlas.lastQuadLeft(std::string(1, text[1]));
    const float inPair = atlas.lastQuadLeft(text);
    // Glyphs sit on whole pixels: the kerned pen, rounded.
    const float leftAdvance = float(kerningreference::advanceUnits(font, p.left)) *
                              kerningreference::scaleForPixelHeight(font, kPixels);
    EXPECT_NEAR(inPair - alone, std::round(leftAdvance + p.kern), 1.0f);
    EXPECT_LE(inPair - alone, std::round(leftAdvance) - 1);
  }
}

TEST(Kerning, InkBoundsTightenWithTheKerning) {
  const fontsurgery::Bytes font = fontsurgery::readFile(fontsurgery::kOpenType);
  constexpr float kPixels = 40;
  Atlas atlas(font, kPixels);
  const Pair p = pairOf(font, "To", kPixels);
  float t[4], o[4], to[4];
  atlas.atlas->textBounds(0, 0, "T", t);
  atlas.atlas->textBounds(0, 0, "o", o);
  atlas.atlas->textBounds(0, 0, "To", to);
  const float leftAdvance = float(kerningreference::advanceUnits(font, p.left)) *
                            kerningreference::scaleForPixelHeight(font, kPixels);
  EXPECT_NEAR(to[2] - to[0], leftAdvance + p.kern + o[2] - t[0], 1.0f);
}
