/*
 * Builds one touch slider per effect in the chain and draws them all at once, since the sliders
 * themselves draw nothing. Each frame, fillArrays copies each slider's centre, press and amount
 * into per-instance arrays. These arrays are passed as uniform arrays whose length, the slider
 * count, is written into the shader source in place of NUM_SLIDERS. Drawing runs three instanced
 * passes (shadow outline, coloured fill, face outline), then each slider's name. The meshes are
 * rebuilt on every layout from the first slider's size, which serves for all sliders. update eases
 * a wiggle in while the grid is reordering and out afterwards.
 */
#include "editor/panels/FXSliderSection.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "editor/Global.h"
#include "editor/panels/FXSlider.h"
#include "editor/panels/SliderGrid.h"
#include "engine/AudioSettings.h"
#include "engine/effects/FXChain.h"
#include "framework/core/Files.h"
#include "framework/core/Helpers.h"
#include "framework/graphics/Drawer.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/ScopedAlphaBlend.h"
#include "framework/graphics/Shader.h"
#include "framework/graphics/Vbo.h"

namespace {
constexpr float kPi = 3.14159265358979f;
}

// Instance i is slider i: its band between the rest value and the amount in
// its colour, the rest of the shape black at alpha 0.3. The wiggle squeezes
// the shape and rocks it about its centre while reordering.
const char* const FXSliderSection::fillVertex = R"(
in vec4 Position;
in vec4 Color;
in vec2 TexCoord;
uniform mat4 mvp;
uniform vec2 offsets[NUM_SLIDERS];
uniform vec4 colors[NUM_SLIDERS];
uniform float amts[NUM_SLIDERS];
uniform float centres[NUM_SLIDERS];
uniform float wiggle;
uniform float t;
out vec4 colorV;
out float minAmt;
out float maxAmt;
out float tcy;
void main() {
  int i = gl_InstanceID;
  colorV = Color * colors[i];
  minAmt = min(amts[i], centres[i]);
  maxAmt = max(amts[i], centres[i]);
  tcy = 1.0 - TexCoord.y;
  vec4 off = vec4(offsets[i], 0.0, 0.0);
  vec4 p = Position;
  if (wiggle > 0.0) {
    p.x *= 1.0 - 0.19 * wiggle;
    p.y *= 1.0 - 0.09 * wiggle;
    float angle = sin(6.0 * t + off.x) * 0.02 * wiggle;
    float c = cos(angle);
    float s = sin(angle);
    p.xy = vec2(p.x * c - p.y * s, p.x * s + p.y * c);
  }
  gl_Position = mvp * (p + off);
}
)";

// alpha is 1 where the flipped texture y lies in [minAmt, maxAmt) and 0 elsewhere. For a bipolar
// slider at amount 0.8, the band 0.5..0.8 gets the slider's colour; the rest has rgb 0 and alpha
// 0.3.
const char* const FXSliderSection::fillFragment = R"(
in vec4 colorV;
in float minAmt;
in float maxAmt;
in float tcy;
out vec4 fragColor;
void main() {
  float alpha = step(minAmt, tcy) - step(maxAmt, tcy);
  fragColor = colorV * alpha;
  fragColor.a = 0.3 + 0.7 * alpha;
}
)";

FXSliderSection::FXSliderSection(Global& look, Graphics& graphics, FXChain& chain,
                                 AudioSettings& state)
    : Layer(graphics, ""), grid(new SliderGrid(look, graphics)), effects(chain), global(look),
      settings(state) {
  addChild(grid);
  // Slider i stands for effect i, and i is also its first slot in the grid.
  for (size_t i = 0; i < effects.effects.size(); ++i) {
    ChainEffect& effect = *effects.effects[i];
    auto* slider = new FXSlider(global, g, static_cast<int>(i), effect.getName(), settings,
                                effect.isBipolar());
    sliders.push_back(slider);
    grid->addItem(slider);
  }
  // The arrays are sized once, one entry per slider, so fillArrays and the shaders can index them
  // by slider number.
  const size_t n = sliders.size();
  shadowOffsets.assign(n, glm::vec2(0));
  faceOffsets.assign(n, glm::vec2(0));
  amounts.assign(n, 0.0f);
  centres.assign(n, 0.0f);
  colors.assign(n, glm::vec4(1));

  std::string vertex = fillVertex;
  std::string fragment = fillFragment;
  // With 16 effects, every uniform array in both shaders gets 16 entries, matching the instance
  // count used in draw.
  replaceAll(vertex, "NUM_SLIDERS", std::to_string(n));
  replaceAll(fragment, "NUM_SLIDERS", std::to_string(n));
  fillShader = Shader::create(g);
  fillShader->loadFromString(vertex, fragment);

  // The grid's new order is forwarded only when a listener is set.
  grid->onReorder = [this](const std::vector<int>& order) {
    if (orderChanged) orderChanged(order);
  };
}

FXSliderSection::~FXSliderSection() = default;

void FXSliderSection::doLayout() {
  grid->set(0, 0, width, height);
  grid->padding = global.spacing;
  grid->doLayout(8);
  // The meshes are built after the grid's layout so that they take the sliders' laid-out size.
  buildMeshes();
}

void FXSliderSection::buildMeshes() {
  // With no sliders the meshes stay unbuilt, and draw returns before the slider passes.
  if (sliders.empty()) return;
  const float w = sliders[0]->width;
  const float h = sliders[0]->height;
  // The shape is centred on the origin, so each instance's offset is its slider's centre and the
  // wiggle rotates it about that centre.
  const Rectf shape(-w / 2, -h / 2, w, h);

  Drawer drawer;
  outlineVbo = Vbo::create();
  drawer.setColor(1, 1, 1, 1);
  drawer.noFill();
  drawer.strokeWeight = global.strokeWeight;
  drawer.drawRoundedRect(shape, global.cornerRadius);
  drawer.commit(outlineVbo, false, false);

  for (size_t i = 0; i < sliders.size(); ++i) {
    const bool odd = i % 2 == 1;
    const bool firstRow = i < 8;
    // This alternates the two colours in a checkerboard: slots 1 and 8 get the highlight colour,
    // slots 2 and 9 the accent.
    colors[i] = odd == firstRow ? global.highlightColor : global.accentColor;
    // The centre is each fill's rest edge: 0.5 for bipolar effects, 0 otherwise.
    centres[i] = effects.effects[i]->isBipolar() ? 0.5f : 0.0f;
  }

  fillVbo = Vbo::create();
  drawer.fill();
  drawer.drawRoundedRect(shape, global.cornerRadius);
  drawer.commit(fillVbo, false, true);
}

// A quadratic ease-in-out: 0.25 gives 0.125, 0.5 gives 0.5 and 0.75 gives 0.875.
float FXSliderSection::easeWiggle(float amount) {
  const float d = 2 * amount;
  if (d < 1) return 0.5f * d * d;
  return -0.5f * ((d - 1) * (d - 3) - 1);
}

void FXSliderSection::update() {
  // Ten frames in, ten frames out; ends exactly on 0 and 1 so that no
  // leftover wiggle stays in the shaders.
  if (grid->isReordering()) {
    // Ten steps of 0.1 sum to just under 1 in floats, so the last step snaps to exactly 1.
    if (wiggle < 1) wiggle = wiggle + 0.1f > 0.999f ? 1.0f : wiggle + 0.1f;
  } else if (wiggle > 0) {
    wiggle = wiggle - 0.1f < 0.001f ? 0.0f : wiggle - 0.1f;
  }
  fillArrays();
}

void FXSliderSection::fillArrays() {
  const glm::vec2 raise = global.shadowOffset;
  for (size_t i = 0; i < sliders.size(); ++i) {
    const FXSlider& slider = *sliders[i];
    amounts[i] = slider.amount();
    shadowOffsets[i] = glm::vec2(slider.x + slider.width / 2, slider.y + slider.height / 2);
    // The face sits raised by the full shadowOffset at press 0 and rests on its shadow at press 1.
    faceOffsets[i] = shadowOffsets[i] - raise * (1 - slider.press);
  }
}

void FXSliderSection::draw() {
  const float e = easeWiggle(wiggle);
  const int n = static_cast<int>(sliders.size());

  // The slot marks are drawn before the early return below, so they still show when there are no
  // slider meshes.
  if (!grid->drawer.isEmpty()) {
    // Slot marks collected while the grid drew the previous frame.
    auto marks = grid->drawer.createVbo();
    ScopedAlphaBlend blend(g, true);
    g.setColor(1);
    g.pushMatrix();
    g.translate(x, y);
    marks->draw(g);
    g.popMatrix();
  }
  if (!outlineVbo || !fillVbo || n == 0) return;
  // A layout, a new order or a value since the last step shows in this frame
  // as it does in the names drawn below.
  fillArrays();

  g.setColor(1, 1, 1, 0.5f);
  g.pushMatrix();
  g.translate(x + grid->x, y);
  const float t = getSeconds();
  if (Shader* shadow = global.sliderShader.get()) {
    shadow->begin();
    shadow->uniform("offsets", shadowOffsets.data(), n);
    shadow->uniform("wiggle", e);
    shadow->uniform("t", t);
    // A single draw per pass covers every slider as one instance each.
    outlineVbo->draw(g, Vbo::UNSET, static_cast<unsigned long>(n));
    shadow->end();
  }
  {
    ScopedAlphaBlend blend(g, true);
    g.setColor(global.accentColor);
    fillShader->begin();
    fillShader->uniform("offsets", faceOffsets.data(), n);
    fillShader->uniform("colors", colors.data(), n);
    fillShader->uniform("centres", centres.data(), n);
    fillShader->uniform("wiggle", e);
    fillShader->uniform("t", t);
    fillShader->uniform("amts", amounts.data(), n);
    fillVbo->draw(g, Vbo::UNSET, static_cast<unsigned long>(n));
    fillShader->end();
  }
  // The same outline mesh as the shadow pass, now at the face offsets in white, so the outline
  // sits over the fill.
  if (Shader* outline = global.sliderShader.get()) {
    g.setColor(1);
    outline->begin();
    outline->uniform("offsets", faceOffsets.data(), n);
    outline->uniform("wiggle", e);
    outline->uniform("t", t);
    outlineVbo->draw(g, Vbo::UNSET, static_cast<unsigned long>(n));
    outline->end();
  }
  const glm::vec2 raise = global.shadowOffset;
  for (FXSlider* slider : sliders) {
    g.setColor(1);
    g.pushMatrix();
    const glm::vec2 centre(slider->x + slider->width / 2, slider->y + slider->height / 2);
    // Names follow the face's raise, so a pressed slider's label sinks with it, and they are
    // turned a quarter turn to run along the slider.
    g.translate(centre - raise * (1 - slider->press));
    g.rotateZ(-kPi / 2);
    global.font.drawCentred(g, slider->name, glm::vec2(0, 0));
    g.popMatrix();
  }
  g.popMatrix();
}
