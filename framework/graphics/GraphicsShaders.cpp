/*
 * Builds the five built-in shader programs of a Graphics context from inline GLSL. Each shader
 * object is made for this context and loaded from a vertex and fragment pair. All are then flagged
 * built-in. Calling it again replaces all five.
 */
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Shader.h"

// The five built-in programs. They carry no version line, so they get the
// platform prefix. Positions are two floats in every buffer; the shaders read
// them as vec4, so z is 0 and w is 1.
namespace {

// Every vertex takes the single color uniform.
const char* const kNothingVert =
    "uniform mat4 mvp; in vec4 Position; uniform lowp vec4 color; out lowp vec4 colorV; void main "
    "(void) { colorV = color; gl_Position = mvp * Position; }";
// The per-vertex Color is tinted by the color uniform.
const char* const kColorVert =
    "uniform mat4 mvp; uniform lowp vec4 color; in vec4 Position; in lowp vec4 Color; out lowp vec4 "
    "colorV; void main (void) { colorV = Color * color; gl_Position = mvp * Position; }";
const char* const kColorFrag =
    "in lowp vec4 colorV; out vec4 fragColor; void main(void) { fragColor = colorV; }";
// Colour comes from the Color attribute only; the color uniform is not used.
const char* const kColorTextureVert =
    "uniform mat4 mvp; in vec4 Position; in lowp vec2 TexCoord; in lowp vec4 Color; out lowp vec4 "
    "colorV; out lowp vec2 texCoordV; void main (void) { colorV = Color; texCoordV = TexCoord; "
    "gl_Position = mvp * Position; }";
// The texel is multiplied by the interpolated colour.
const char* const kTextureFrag =
    "in lowp vec4 colorV; in lowp vec2 texCoordV; out vec4 fragColor; uniform sampler2D "
    "myTextureSampler; void main(void) { fragColor = texture( myTextureSampler, texCoordV ) * "
    "colorV; }";
const char* const kFontVert =
    "uniform mat4 mvp; in vec4 Position; in vec2 TexCoord; uniform lowp vec4 color; out vec2 "
    "texCoordV; void main (void) { texCoordV = TexCoord; gl_Position = mvp * Position; }";
// The colour is the uniform, and the sampled alpha scales its alpha.
const char* const kFontFrag =
    "uniform lowp vec4 color; in vec2 texCoordV; out vec4 fragColor; uniform sampler2D "
    "myTextureSampler; void main(void) { fragColor = color; fragColor.a *= texture( "
    "myTextureSampler, texCoordV ).a; }";
// The color uniform tints the whole texture.
const char* const kTexVert =
    "uniform mat4 mvp; in vec4 Position; in lowp vec2 TexCoord; uniform lowp vec4 color; out lowp "
    "vec4 colorV; out lowp vec2 texCoordV; void main (void) { colorV = color; texCoordV = "
    "TexCoord; gl_Position = mvp * Position; }";

}  // namespace

// The old programs are released before the new ones are made.
void Graphics::loadDefaultShaders() {
  nothingShader.reset();
  colorShader.reset();
  colorTextureShader.reset();
  fontShader.reset();
  texShader.reset();

  nothingShader = Shader::create(*this);
  nothingShader->loadFromString(kNothingVert, kColorFrag);
  colorShader = Shader::create(*this);
  colorShader->loadFromString(kColorVert, kColorFrag);
  colorTextureShader = Shader::create(*this);
  colorTextureShader->loadFromString(kColorTextureVert, kTextureFrag);
  fontShader = Shader::create(*this);
  fontShader->loadFromString(kFontVert, kFontFrag);
  texShader = Shader::create(*this);
  texShader->loadFromString(kTexVert, kTextureFrag);

  // Only the five built-in programs are flagged.
  for (Shader* s : {nothingShader.get(), colorShader.get(), colorTextureShader.get(),
                    fontShader.get(), texShader.get()}) {
    s->builtIn = true;
  }
}
