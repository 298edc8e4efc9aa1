/*
 * Builds the editor's shared look in two stages. init sets the three colours, compiles the three
 * shader programs from the sources below and reads the font file into memory once. doLayout turns
 * the central panel's size into fonts and metrics on every pass, scaling each one by c, the mean
 * of width and height over 1000.
 */
#include "editor/Global.h"

#include <cmath>

#include "framework/core/Files.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Shader.h"

namespace {

// Instance i of one instanced draw stands offsets[i] to the right. A wiggle
// above 0 squeezes the slider and rocks it about its own origin.
const char* const sliderVertex =
    "uniform mat4 mvp;\n"
    "uniform lowp vec4 color;\n"
    "uniform vec2 offsets[16];\n"
    "uniform float wiggle;\n"
    "uniform float t;\n"
    "in vec4 Position;\n"
    "in lowp vec4 Color;\n"
    "out lowp vec4 colorV;\n"
    "void main(void) {\n"
    "  colorV = Color * color;\n"
    "  vec4 off = vec4(offsets[gl_InstanceID], 0.0, 0.0);\n"
    "  vec4 p = Position;\n"
    "  if (wiggle > 0.0) {\n"
    "    p.x *= 1.0 - 0.19 * wiggle;\n"
    "    p.y *= 1.0 - 0.09 * wiggle;\n"
    "    float a = sin(6.0 * t + off.x) * 0.02 * wiggle;\n"
    "    float c = cos(a);\n"
    "    float s = sin(a);\n"
    "    p.xy = vec2(p.x * c - p.y * s, p.x * s + p.y * c);\n"
    "  }\n"
    "  gl_Position = mvp * (p + off);\n"
    "}\n";
// Passes through the colour the vertex stage already tinted by `color`. In that stage, at wiggle 1
// a slider is drawn at 81% width and 91% height and swings by up to 0.02 radians. Adding off.x to
// the phase puts each instance out of step with its neighbours.
const char* const sliderFragment =
    "in lowp vec4 colorV;\n"
    "out vec4 fragColor;\n"
    "void main(void) { fragColor = colorV; }\n";

// The band between `centre` and `val` (0 bottom, 1 top of the texture
// coordinates) in `color`, the rest in `bgColor`.
const char* const levelVertex =
    "uniform mat4 mvp;\n"
    "uniform vec4 color;\n"
    "uniform float val;\n"
    "uniform float centre;\n"
    "in vec4 Position;\n"
    "in vec2 TexCoord;\n"
    "out vec4 colorV;\n"
    "out float tcy;\n"
    "out float minAmt;\n"
    "out float maxAmt;\n"
    "void main(void) {\n"
    "  tcy = 1.0 - TexCoord.y;\n"
    "  minAmt = min(val, centre);\n"
    "  maxAmt = max(val, centre);\n"
    "  colorV = color;\n"
    "  gl_Position = mvp * Position;\n"
    "}\n";
const char* const levelFragment =
    "uniform vec4 bgColor;\n"
    "in vec4 colorV;\n"
    "in float tcy;\n"
    "in float minAmt;\n"
    "in float maxAmt;\n"
    "out vec4 fragColor;\n"
    "void main(void) {\n"
    "  float alpha = step(minAmt, tcy) - step(maxAmt, tcy);\n"
    "  fragColor = colorV * alpha + bgColor * (1.0 - alpha);\n"
    "}\n";

// Each vertex colour blended over `bgColor` by its own alpha.
const char* const vertexColorVertex =
    "uniform mat4 mvp;\n"
    "in vec4 Position;\n"
    "in vec4 Color;\n"
    "out vec4 colorV;\n"
    "void main(void) {\n"
    "  colorV = Color;\n"
    "  gl_Position = mvp * Position;\n"
    "}\n";
// A vertex colour with alpha 0.25 gives a quarter of its rgb over three quarters of bgColor; the
// output alpha follows the same sum.
const char* const vertexColorFragment =
    "uniform vec4 bgColor;\n"
    "in vec4 colorV;\n"
    "out vec4 fragColor;\n"
    "void main(void) { fragColor = colorV * colorV.a + bgColor * (1.0 - colorV.a); }\n";

}  // namespace

void Global::init(Graphics& g, App* a) {
  app = a;
  bgColor = hexColor(0x2E2255, 1);
  accentColor = hexColor(0x01D1FD, 1);
  highlightColor = hexColor(0xFE2E5A, 1);

  sliderShader = std::make_shared<Shader>(g);
  sliderShader->loadFromString(sliderVertex, sliderFragment);
  levelShader = std::make_shared<Shader>(g);
  levelShader->loadFromString(levelVertex, levelFragment);
  vertexColorShader = std::make_shared<Shader>(g);
  vertexColorShader->loadFromString(vertexColorVertex, vertexColorFragment);

  // Keeping the bytes lets each doLayout rebuild both fonts at a new size without reading the file
  // again.
  readFile(dataPath("Dosis-Medium.ttf", ""), fontData);
}

// A 1000 by 600 panel gives c = 0.8: a 48 px font, a 72 px big font, a 4 px shadow offset, padding
// int(16.8) = 16, spacing 12 and corner radius 8.
void Global::doLayout(float width, float height) {
  if (!std::isfinite(width)) width = 0;
  if (!std::isfinite(height)) height = 0;
  const float c = (width + height) * 0.5f / 1000.0f;
  font.load(fontData, 60 * c);
  bigFont.load(fontData, 60 * c * 1.5f);
  const float offset = std::round(5 * c);  // halves away from zero
  shadowOffset = glm::vec2(offset, offset);
  const float ratio = height / width;
  // Only a panel at least 1.66 times as high as wide gets the factor 28 instead of 21.
  padding = double(ratio) < 1.66 ? int(21 * c) : int(28 * c);
  spacing = int(16 * c);
  cornerRadius = 10 * c;
}
