#include "framework/graphics/Font.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "framework/graphics/FontAtlasGL.h"
#include "framework/graphics/Shader.h"
#include "platform/textatlas/TextAtlas.h"
#include "support/GLTest.h"
#include "support/StreamCapture.h"
#include "tests/platform/textatlas/KerningReference.h"

using testsupport::channelDistance;
using testsupport::GLSurface;
using testsupport::GLTest;
using testsupport::LogCapture;
using testsupport::Rgba;
using testsupport::kBlack;

namespace {

std::vector<unsigned char> editorFont() {
  std::ifstream in("/usr/share/fonts/opentype/dosis/Dosis-Medium.otf", std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// A pixel counts as lit when text coverage moved it this far from black.
constexpr int kLit = 24;

struct Box {
  int x0, y0, x1, y1;
};

}  // namespace

class FontTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    resize(400, 200);
    g.setColor(1);
  }

  Box lit(const std::string& artifact = "") {
    Box b{};
    EXPECT_TRUE(pixels(artifact).litBounds(kBlack, kLit, b.x0, b.y0, b.x1, b.y1));
    return b;
  }
};

TEST_F(FontTest, LoadHalvesTheSizeAndTruncatesTheStateSize) {
  struct Case {
    float given, size, stateSize;
  } cases[] = {{42, 21, 21}, {25, 12.5f, 12}};
  for (const Case& c : cases) {
    Font font;
    ASSERT_TRUE(font.load(editorFont(), c.given));
    EXPECT_EQ(font.size, c.size);
    EXPECT_EQ(font.stash->size(), c.stateSize);
    EXPECT_EQ(font.fontId, 0);
  }
}

TEST_F(FontTest, LitPixelsLieInsideTheMeasuredBounds) {
  Font font;
  ASSERT_TRUE(font.load(editorFont(), 80));
  const std::string text = "Tarvo FX: jumpy Qg!";
  const Rectf r = font.getRect(text, 20, 100);
  EXPECT_LT(r.y, 100 - 20);  // capitals above the baseline
  EXPECT_GT(r.y + r.height, 100);  // descenders below it
  font.draw(g, text, 20, 100);
  const Box b = lit("font-bounds");
  EXPECT_GE(b.x0, r.x);
  EXPECT_GE(b.y0, r.y);
  EXPECT_LE(b.x1, r.x + r.width);
  EXPECT_LE(b.y1, r.y + r.height);
  // ... and fill them: the box is the ink's, within a pixel of antialiasing.
  EXPECT_LE(b.x0 - r.x, 2);
  EXPECT_LE(b.y0 - r.y, 2);
  EXPECT_LE(r.x + r.width - b.x1, 3);
  EXPECT_LE(r.y + r.height - b.y1, 3);
}

TEST_F(FontTest, EmptyTextHasNoWidth) {
  Font font;
  ASSERT_TRUE(font.load(editorFont(), 40));
  EXPECT_EQ(font.getWidth(""), 0);
  EXPECT_EQ(font.getDims("").y, 0);
  EXPECT_GT(font.getWidth("WWW"), font.getWidth("W") * 2);
}

TEST_F(FontTest, CentredAndVerticallyCentredPlacement) {
  Font font;
  ASSERT_TRUE(font.load(editorFont(), 60));
  font.drawCentred(g, "Hello", glm::vec2(200, 100));
  Box b = lit("font-centred");
  EXPECT_NEAR((b.x0 + b.x1 + 1) / 2.0, 200, 1.5);
  EXPECT_NEAR((b.y0 + b.y1 + 1) / 2.0, 100, 1.5);

  g.clear(glm::vec4(0, 0, 0, 1));
  font.drawVerticallyCentred(g, "Left", glm::vec2(50, 60), ALIGN_LEFT);
  b = lit();
  EXPECT_GE(b.x0, 50);
  EXPECT_LE(b.x0, 50 + 6);  // the first glyph's side bearing
  EXPECT_NEAR((b.y0 + b.y1 + 1) / 2.0, 60, 1.5);

  g.clear(glm::vec4(0, 0, 0, 1));
  font.drawVerticallyCentred(g, "Right", glm::vec2(300, 150), ALIGN_RIGHT);
  b = lit("font-right");
  EXPECT_LE(b.x1 + 1, 300 + 1);
  EXPECT_GE(b.x1 + 1, 300 - 2);
  EXPECT_NEAR((b.y0 + b.y1 + 1) / 2.0, 150, 1.5);
}

TEST_F(FontTest, DrawLeavesBlendingAsItWasAndTheFontShaderInUse) {
  Font font;
  ASSERT_TRUE(font.load(editorFont(), 40));
  for (bool blending : {false, true}) {
    g.setBlending(blending);
    font.draw(g, "abc", 10, 50);
    EXPECT_EQ(g.blendingEnabled, blending);
    EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, blending);
    EXPECT_EQ(g.currShader, g.fontShader.get());
  }
  EXPECT_TRUE(g.modelMatrixStack.stack.empty());
}

TEST_F(FontTest, TextTakesTheGraphicsColour) {
  Font font;
  ASSERT_TRUE(font.load(editorFont(), 120));
  g.setColor(1, 0.5f, 0, 1);
  font.draw(g, "I", 100, 150);  // a solid stem
  const Box b = lit();
  const Rgba centre = pixels().at((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2);
  EXPECT_NEAR(centre.r, 255, 2);
  EXPECT_NEAR(centre.g, 128, 2);
  EXPECT_NEAR(centre.b, 0, 2);
}

TEST_F(FontTest, NeverLoadedFontLogsAndDrawsNothing) {
  Font font;
  LogCapture log;
  font.draw(g, "abc", 10, 50);
  font.drawCentred(g, "abc", glm::vec2(100, 100));
  EXPECT_EQ(font.getRect("abc", 0, 0).width, 0);
  const std::string line = "[error] Calling getRect on null Font\n";
  // draw: one; drawCentred: its measure and its draw; getRect: one.
  EXPECT_EQ(log.text(), line + line + line + line);
  int x0, y0, x1, y1;
  EXPECT_FALSE(pixels().litBounds(kBlack, kLit, x0, y0, x1, y1));
}

TEST_F(FontTest, CorruptOrCutBytesFailToLoadAndDrawNothing) {
  auto bytes = editorFont();
  bytes.resize(bytes.size() / 2);
  Font font;
  LogCapture log;
  EXPECT_FALSE(font.load(bytes, 40));
  // Why, then the failure.
  EXPECT_EQ(log.text(), "[error] Font refused: table outside the file\n[error] Could not add font normal.\n");
  EXPECT_EQ(font.fontId, -1);
  font.draw(g, "abc", 10, 50);
  EXPECT_EQ(font.getWidth("abc"), 0);
  int x0, y0, x1, y1;
  EXPECT_FALSE(pixels().litBounds(kBlack, kLit, x0, y0, x1, y1));
}

TEST_F(FontTest, TextCutInsideACharacterStillDraws) {
  Font font;
  ASSERT_TRUE(font.load(editorFont(), 60));
  const std::string name = "Caf\xC3\xA9";
  const std::string cut = name.substr(0, name.size() - 1);  // ends with a lone lead byte
  font.draw(g, cut, 20, 100);
  font.draw(g, "\xFF\x80 ok", 20, 160);
  const Box b = lit("font-cut-utf8");
  EXPECT_LT(b.x0, 40);
  EXPECT_GT(font.getWidth(cut), font.getWidth("Caf"));
}

TEST_F(FontTest, AtlasFullDoublesTheShorterSide) {
  Font font;
  ASSERT_TRUE(font.load(editorFont(), 40));
  int w, h;
  font.stash->getAtlasSize(&w, &h);
  EXPECT_EQ(w, 512);
  EXPECT_EQ(h, 512);
  LogCapture log;
  fontstashErrorCallback(&font, 1, 0);
  font.stash->getAtlasSize(&w, &h);
  EXPECT_EQ(w, 512);
  EXPECT_EQ(h, 1024);
  font.fontstashError(1, 0);
  font.stash->getAtlasSize(&w, &h);
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 1024);
  font.fontstashError(3, 0);  // other errors change nothing
  font.stash->getAtlasSize(&w, &h);
  EXPECT_EQ(w * h, 1024 * 1024);
  EXPECT_EQ(log.text(), "[error] Got fontstash error 1 0\n");
}

TEST_F(FontTest, GlyphsDrawnBeforeGrowthStillRenderAfterIt) {
  resize(1000, 300);
  g.setColor(1);
  Font font;
  ASSERT_TRUE(font.load(editorFont(), 360));  // 180-pixel glyphs: a few fill the atlas
  font.draw(g, "Aq", 20, 220);
  pixels("font-before-growth");
  const GLSurface& before = *surface;
  std::vector<Rgba> reference;
  for (int y = 0; y < 300; y += 3) {
    for (int x = 0; x < 300; x += 3) reference.push_back(before.at(x, y));
  }

  {
    LogCapture log;
    g.clear(glm::vec4(0, 0, 0, 1));
    font.draw(g, "BCDEFGHJKLMNOPRSTUVWXYZbdfhk", 0, 220);
    EXPECT_NE(log.text().find("Got fontstash error 1 0"), std::string::npos);
  }
  int w, h;
  font.stash->getAtlasSize(&w, &h);
  EXPECT_GT(w * h, 512 * 512);

  g.clear(glm::vec4(0, 0, 0, 1));
  font.draw(g, "Aq", 20, 220);
  const GLSurface& after = pixels("font-after-growth");
  size_t i = 0, differing = 0;
  for (int y = 0; y < 300; y += 3) {
    for (int x = 0; x < 300; x += 3) differing += channelDistance(after.at(x, y), reference[i++]) > 2;
  }
  EXPECT_EQ(differing, 0u);
}

TEST_F(FontTest, ReloadingReplacesTheAtlasObjects) {
  Font font;
  ASSERT_TRUE(font.load(editorFont(), 40));
  font.draw(g, "abc", 10, 50);
  const FontAtlasGL first = *static_cast<FontAtlasGL*>(font.stash->user());
  ASSERT_TRUE(font.load(editorFont(), 30));
  EXPECT_EQ(font.size, 15);
  const FontAtlasGL& second = *static_cast<FontAtlasGL*>(font.stash->user());
  EXPECT_NE(second.texture, 0u);
  EXPECT_EQ(second.atlasWidth, 512);
  // The first atlas's objects are gone, unless GL handed a freed name to the
  // new atlas.
  EXPECT_TRUE(second.texture == first.texture || !glIsTexture(first.texture));
  EXPECT_TRUE(second.atlasVertexArray == first.atlasVertexArray ||
              !glIsVertexArray(first.atlasVertexArray));
  for (unsigned int buffer : {first.positionBuffer, first.texCoordBuffer}) {
    EXPECT_TRUE(buffer == second.positionBuffer || buffer == second.texCoordBuffer ||
                !glIsBuffer(buffer));
  }
  font.draw(g, "abc", 10, 50);
  int x0, y0, x1, y1;
  EXPECT_TRUE(pixels().litBounds(kBlack, kLit, x0, y0, x1, y1));
}

TEST_F(FontTest, DefaultFontIsMadeOnceAndDraws) {
  Font* font = g.getFont();
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(g.getFont(), font);
  EXPECT_EQ(font->size, 21);
  EXPECT_EQ(font->fontId, 0);
  g.drawTextCentred("DEFAULT", glm::vec2(200, 50));
  g.drawTextVerticallyCentred("left aligned", glm::vec2(20, 150));
  const Box b = lit("font-default");
  EXPECT_LT(b.x0, 30);
  EXPECT_LT(b.y0, 60);
  EXPECT_GT(b.y1, 140);
}

TEST_F(FontTest, DrawingBeforeInitialisationDrawsNothing) {
  Graphics fresh;  // never initialised: no shaders
  fresh.width = 400;
  fresh.height = 200;
  fresh.setupView(true, 0, 0);
  Font font;
  ASSERT_TRUE(font.load(editorFont(), 40));
  fresh.setColor(1);
  font.draw(fresh, "abc", 10, 50);
  fresh.drawTextCentred("abc", glm::vec2(100, 100));
  EXPECT_EQ(fresh.currShader, nullptr);
  int x0, y0, x1, y1;
  EXPECT_FALSE(pixels().litBounds(kBlack, kLit, x0, y0, x1, y1));
}

TEST_F(FontTest, KernedPairsDrawTighter) {
  namespace ref = kerningreference;
  const std::vector<unsigned char> bytes = editorFont();
  Font font;
  ASSERT_TRUE(font.load(bytes, 160));  // 80-pixel lines
  const float scale = ref::scaleForPixelHeight(bytes, 80);
  for (const char* text : {"To", "TA"}) {
    SCOPED_TRACE(text);
    const int left = ref::glyph(bytes, uint8_t(text[0])), right = ref::glyph(bytes, uint8_t(text[1]));
    const float kern = float(ref::kernUnits(bytes, left, right)) * scale;
    const float advance = float(ref::advanceUnits(bytes, left)) * scale;
    ASSERT_LT(kern, -2.0f);
    // The pair, then its two glyphs drawn apart at whole pixels: with the
    // kerning the pictures match, without it they do not.
    auto picture = [&](const std::function<void()>& draw) {
      resize(300, 120);
      draw();
      GLSurface& s = pixels();
      std::vector<Rgba> out;
      for (int y = 0; y < s.height(); ++y) {
        for (int x = 0; x < s.width(); ++x) out.push_back(s.at(x, y));
      }
      return out;
    };
    auto differing = [](const std::vector<Rgba>& a, const std::vector<Rgba>& b) {
      int count = 0;
      for (size_t i = 0; i < a.size(); ++i) count += channelDistance(a[i], b[i]) > 2;
      return count;
    };
    const auto pair = picture([&] { font.draw(g, text, 20, 90); });
    const auto kerned = picture([&] {
      font.draw(g, std::string(1, text[0]), 20, 90);
      font.draw(g, std::string(1, text[1]), 20 + std::round(advance + kern), 90);
    });
    const auto loose = picture([&] {
      font.draw(g, std::string(1, text[0]), 20, 90);
      font.draw(g, std::string(1, text[1]), 20 + std::round(advance), 90);
    });
    EXPECT_EQ(differing(pair, kerned), 0);
    EXPECT_GT(differing(pair, loose), 50);
  }
  resize(400, 120);
  font.draw(g, "To TA AV Wa", 10, 90);
  pixels("font-kerned");
}

namespace {

// The text font's pixel sizes in small windows: the plug-in's editor at
// 400 x 250 (8) and 500 x 300 (10), the app at 640 x 480 (10), 800 x 600
// (12) and 1024 x 768 (15).
constexpr int kSmallSizes[] = {8, 10, 12, 15};

// Which columns of the surface hold ink (a pixel moved from black by more
// than kLit), as '#' and '.'.
std::string inkedColumns(const GLSurface& s) {
  std::string columns(size_t(s.width()), '.');
  for (int x = 0; x < s.width(); ++x) {
    for (int y = 0; y < s.height(); ++y) {
      if (channelDistance(s.at(x, y), kBlack) > kLit) {
        columns[size_t(x)] = '#';
        break;
      }
    }
  }
  return columns;
}

// The runs of clear columns strictly between `from` and `to` (the first and
// the one after the last inked column of a word).
std::vector<int> gapsWithin(const std::string& columns, int from, int to) {
  std::vector<int> gaps;
  int run = 0;
  for (int x = from; x < to; ++x) {
    if (columns[size_t(x)] == '.') {
      ++run;
    } else if (run > 0) {
      gaps.push_back(run);
      run = 0;
    }
  }
  return gaps;
}

}  // namespace

// Small text keeps the font's spacing: between two words there is more clear
// room than a space's own advance, and no gap inside a word is as wide as the
// narrowest gap between words, so thin letters (l, i, j, I, the comma) neither
// open a word up nor close a space. The measured box is the drawn ink.
TEST_F(FontTest, SmallTextKeepsWordsWholeAndSpacesOpen) {
  const std::vector<unsigned char> bytes = editorFont();
  const char* const lines[] = {"plugin, Carla, jalv; ENABLE MIC; Dubwise", "Init Lofi VIBROFLANGE TEMPO DELAY",
                               "could not load the file: use it"};
  for (const int size : kSmallSizes) {
    Font font;
    ASSERT_TRUE(font.load(bytes, float(2 * size)));
    const float spaceAdvance = font.stash->textBounds(0, 0, " ", nullptr);
    for (const std::string line : lines) {
      SCOPED_TRACE(std::to_string(size) + " px: " + line);
      resize(400, 40);
      const int x = 10;
      font.draw(g, line, float(x), 28);
      const std::string columns = inkedColumns(pixels("font-small-words-" + std::to_string(size)));
      const size_t first = columns.find('#'), last = columns.rfind('#');
      ASSERT_NE(first, std::string::npos);
      const Rectf box = font.getRect(line, float(x), 28);
      EXPECT_GE(float(first), box.x) << columns;  // the box holds the start point too
      EXPECT_EQ(float(last + 1), box.x + box.width) << columns;

      // Each word's ink from where measuring says the text before its space
      // ends, and the clear columns after it.
      std::vector<int> wordGaps, innerGaps;
      int wordStart = int(first);
      for (size_t space = line.find(' '); space != std::string::npos; space = line.find(' ', space + 1)) {
        const Rectf before = font.getRect(line.substr(0, space), float(x), 28);
        const int wordEnd = int(before.x + before.width);
        ASSERT_GT(wordEnd, 0);
        EXPECT_EQ(columns[size_t(wordEnd - 1)], '#') << "the word before a space ends at " << wordEnd << "\n" << columns;
        int gap = 0;
        while (columns[size_t(wordEnd + gap)] == '.') ++gap;
        wordGaps.push_back(gap);
        for (const int inner : gapsWithin(columns, wordStart, wordEnd)) innerGaps.push_back(inner);
        wordStart = wordEnd + gap;
      }
      for (const int inner : gapsWithin(columns, wordStart, int(last) + 1)) innerGaps.push_back(inner);

      const int narrowestSpace = *std::min_element(wordGaps.begin(), wordGaps.end());
      const int widestInner = innerGaps.empty() ? 0 : *std::max_element(innerGaps.begin(), innerGaps.end());
      EXPECT_GT(float(narrowestSpace), spaceAdvance) << columns;
      EXPECT_LT(widestInner, narrowestSpace) << columns;
    }
  }
}

// At small sizes every digit, sign and point of a number stands apart from
// its neighbours by a clear column: "-28.5" is five marks, not "-285" or
// "-2B.5".
TEST_F(FontTest, SmallDigitsNeverTouch) {
  const std::vector<unsigned char> bytes = editorFont();
  for (const int size : kSmallSizes) {
    Font font;
    ASSERT_TRUE(font.load(bytes, float(2 * size)));
    for (const std::string value : {"-28.5", "-22.3", "+0.125", "0123456789"}) {
      SCOPED_TRACE(std::to_string(size) + " px: " + value);
      resize(200, 40);
      font.draw(g, value, 10, 28);
      const std::string columns = inkedColumns(pixels("font-small-digits-" + std::to_string(size)));
      int marks = 0;
      for (size_t x = 0; x < columns.size(); ++x) marks += columns[x] == '#' && (x == 0 || columns[x - 1] == '.');
      EXPECT_EQ(marks, int(value.size())) << columns;
    }
  }
}

// Text drawn smaller (a caption shrunk to fit its button, a slider's label
// turned on its side in a shrunk panel) is drawn as text of the size it has
// on the screen: the same pixels, with the same clear columns, not the
// full-size glyphs squeezed through the filter.
TEST_F(FontTest, ShrunkTextIsDrawnAsTextOfItsSizeOnTheScreen) {
  const std::vector<unsigned char> bytes = editorFont();
  const std::string text = "ENABLE MIC -28.5";
  for (const float turn : {0.0f, -glm::half_pi<float>()}) {
    for (const int size : {8, 10, 12}) {
      SCOPED_TRACE(std::to_string(size) + " px, turned " + std::to_string(turn));
      Font shown, larger;
      ASSERT_TRUE(shown.load(bytes, float(2 * size)));
      ASSERT_TRUE(larger.load(bytes, float(4 * size)));
      auto picture = [&](Font& font, float shrink) {
        resize(200, 200);
        g.pushMatrix();
        g.translate(100, 100);
        g.rotateZ(turn);
        if (shrink != 1) g.scale(shrink);
        font.draw(g, text, -60 / shrink, 0);
        g.popMatrix();
        GLSurface& s = pixels("font-shrunk-" + std::to_string(size));
        std::vector<Rgba> out;
        for (int y = 0; y < s.height(); ++y) {
          for (int x = 0; x < s.width(); ++x) out.push_back(s.at(x, y));
        }
        return out;
      };
      const std::vector<Rgba> direct = picture(shown, 1), shrunk = picture(larger, 0.5f);
      int differing = 0, lit = 0;
      for (size_t i = 0; i < direct.size(); ++i) {
        differing += channelDistance(direct[i], shrunk[i]) > 2;
        lit += channelDistance(direct[i], kBlack) > kLit;
      }
      EXPECT_GT(lit, 50);
      EXPECT_EQ(differing, 0);
      EXPECT_EQ(larger.stash->size(), float(2 * size));  // the font's own size is left as it was
    }
  }
}
