/*
 * The pad reads and writes its position only through the live preset's shared fields. A touch runs
 * touchDown, then moveTo, which clamps the point, stores it, reports parameters 16 and 17, and
 * keeps the last move as velocity. update ends lost gestures and steps the glide, and draw
 * rebuilds meshes lazily, shades the glow, then draws the grid and the letters. positionOnGrid is
 * a standalone conversion between grid layouts.
 */
#include "editor/panels/TFXFader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "editor/Global.h"
#include "engine/AudioSettings.h"
#include "framework/core/Helpers.h"
#include "framework/graphics/Drawer.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Shader.h"
#include "framework/graphics/Vbo.h"

// A spot in full fgColor within 1 / (40 + 10 level) of pos (texture units,
// y scaled by the aspect so the spot is round), falling off with the inverse
// square of the distance into bgColor.
const char* const TFXFader::padVertex = R"(
in vec4 Position;
in lowp vec2 TexCoord;
uniform mat4 mvp;
out vec2 texCoordV;
void main() {
  texCoordV = TexCoord;
  gl_Position = mvp * Position;
}
)";

// Worked example: with level 0, a point 0.05 texture units from pos gives d = 2 and amt = 0.25.
// Far from the spot amt tends to 0, so the pad stays at alpha 0.8 in the dimmed background colour.
const char* const TFXFader::padFragment = R"(
in vec2 texCoordV;
uniform vec4 bgColor;
uniform vec4 fgColor;
uniform vec2 pos;
uniform float aspect;
uniform float level;
out vec4 fragColor;
void main() {
  vec2 delta = texCoordV - pos;
  delta.y *= aspect;
  float d = length(delta * (40.0 + 10.0 * level));
  float amt = min(1.0, max(0.0, 1.0 / max(d * d, 1e-6)));
  fragColor = vec4(fgColor.rgb * amt + bgColor.rgb * (1.0 - amt), 0.8 + 0.2 * amt);
}
)";

TFXFader::TFXFader(Global& look, Graphics& graphics, AudioSettings& state)
    : Layer(graphics, ""), global(look), settings(state) {
  interactive = true;
  // The shader is compiled once here, while the meshes wait for draw because the size is only
  // known after layout.
  shader = Shader::create(g);
  shader->loadFromString(padVertex, padFragment);
}

TFXFader::~TFXFader() {
  // Closing the gesture here keeps every beginGesture on 16 and 17 paired with an endGesture.
  if (touching) endGesture();
}

void TFXFader::invalidateMeshes() {
  gridVbo.reset();
  padVbo.reset();
}

glm::vec2 TFXFader::positionAt(float px, float py) const {
  return {mapf(px, x, x + width, 0, 1, true), mapf(py, y, y + height, 0, 1, true)};
}

glm::vec2 TFXFader::cellCentre(int i) const {
  // The max guards against division by zero. Cells run row by row: with 4 columns and 2 rows, cell
  // 5 is column 1, row 1, centred at x + 1.5 width/4 and y + 1.5 height/2.
  const int c = std::max(columns, 1);
  const int r = std::max(rows, 1);
  return {x + (static_cast<float>(i % c) + 0.5f) * width / static_cast<float>(c),
          y + (static_cast<float>(i / c) + 0.5f) * height / static_cast<float>(r)};
}

void TFXFader::glide(glm::vec2& p, glm::vec2& v) {
  // Exiting early on zero velocity means a resting position is never rewritten.
  if (v.x == 0 && v.y == 0) return;
  // Damping comes before the move: a flick of 0.1 per frame falls below the 0.001 cut-off after
  // about 75 frames.
  v *= 0.94f;
  p += v;
  for (int axis = 0; axis < 2; ++axis) {
    // A bounce puts the coordinate on the edge and reverses that axis. For example, p 0.98 with v
    // 0.05 damps to 0.047, reaches 1.027, and ends at 1 with v -0.047.
    if (p[axis] < 0) {
      p[axis] = 0;
      v[axis] = -v[axis];
    } else if (p[axis] > 1) {
      p[axis] = 1;
      v[axis] = -v[axis];
    }
    p[axis] = std::clamp(p[axis], 0.0f, 1.0f);
    // Snapping a slow axis to zero eventually ends the glide, and with it isAnimating.
    if (std::fabs(v[axis]) < 0.001f) v[axis] = 0;
  }
}

void TFXFader::buildMeshes() {
  const float radius = 2 * global.cornerRadius;
  const Rectf r(x, y, width, height);
  Drawer drawer;
  drawer.strokeWeight = global.strokeWeight;
  drawer.noFill();
  drawer.setColor(1);
  drawer.drawRoundedRect(r, radius);
  drawer.setColor(1, 1, 1, 0.2f);
  // Lines are drawn only between cells, so 4 columns give 3 vertical lines.
  for (int i = 1; i < columns; ++i) {
    const float lx = x + width * static_cast<float>(i) / static_cast<float>(columns);
    drawer.drawLine({lx, y}, {lx, y + height});
  }
  for (int i = 1; i < rows; ++i) {
    const float ly = y + height * static_cast<float>(i) / static_cast<float>(rows);
    drawer.drawLine({x, ly}, {x + width, ly});
  }
  drawer.setColor(0, 0, 0, 0.25f);
  drawer.fill();
  drawer.drawRoundedRectShadow(r, radius, 20);
  // The outline, the cell lines and the shadow share one mesh. The filled rectangle goes into its
  // own mesh so the pad shader shades only that.
  gridVbo = drawer.createVbo(false, false);
  drawer.fill();
  drawer.drawRoundedRect(r, radius);
  padVbo = drawer.createVbo(true, true);
}

void TFXFader::draw() {
  if (!gridVbo) buildMeshes();
  const TFXPreset& preset = settings.preset;
  // Reading the preset every frame makes glides and changes from outside the pad show without a
  // touch.
  pos = glm::vec2(loadShared(preset.x), loadShared(preset.y));

  if (padVbo) {
    glm::vec4 background = global.bgColor;
    // Only the RGB is halved; the alpha is kept.
    background.r *= 0.5f;
    background.g *= 0.5f;
    background.b *= 0.5f;
    shader->begin();
    shader->uniform("bgColor", background);
    shader->uniform("fgColor", global.accentColor);
    shader->uniform("pos", pos);
    // Texture coordinates run 0..1 on both axes, so scaling y by height / width keeps the glow
    // round on a pad that is not square.
    shader->uniform("aspect", height / width);
    shader->uniform("level", settings.outputLevel.load(std::memory_order_relaxed));
    padVbo->draw(g);
    shader->end();
  }
  g.setColor(1);
  if (gridVbo) gridVbo->draw(g);

  // The loop is bounded by both the grid and the weights array.
  const int cells = std::min(rows * columns, static_cast<int>(settings.xyWeights.size()));
  for (int i = 0; i < cells; ++i) {
    const float weight = loadShared(settings.xyWeights[static_cast<size_t>(i)]);
    // The square root makes small weights visible: weight 0.25 gives w 0.5, so the letter is drawn
    // at twice its size in 0.5 + 0.5 x highlightColor.
    const float w = std::sqrt(std::max(0.0f, weight));
    g.pushMatrix();
    g.translate(cellCentre(i));
    if (w > 0) g.scale(1 + 2 * w);
    g.setColor(glm::vec4(w) + global.highlightColor * (1 - w));
    global.bigFont.drawCentred(g, std::string(1, static_cast<char>('A' + i)), glm::vec2(0, 0));
    g.popMatrix();
  }
}

bool TFXFader::touchDown(float px, float py, int id) {
  touching = true;
  gestureTouchId = id;
  settings.beginGesture(16);
  settings.beginGesture(17);
  // The sentinel means the first move of a touch sets no velocity.
  lastPos = glm::vec2(-1, -1);
  moveTo(px, py);
  return true;
}

void TFXFader::touchMoved(float px, float py, int id) {
  // Touches other than the gesture's are ignored. A pad hidden mid-gesture ends it instead of
  // moving.
  if (!touching || !handles(id)) return;
  if (!isShown()) {
    endGesture();
    return;
  }
  moveTo(px, py);
}

void TFXFader::moveTo(float px, float py) {
  if (!std::isfinite(px) || !std::isfinite(py)) return;
  const glm::vec2 p = positionAt(px, py);
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;  // a pad not laid out yet
  pos = p;
  TFXPreset& preset = settings.preset;
  storeShared(preset.x, pos.x);
  storeShared(preset.y, pos.y);
  storeShared(preset.xyDirty, true);
  global.parameterEdited(16, pos.x);
  global.parameterEdited(17, pos.y);
  // Velocity is the last move's step in pad units per event, for example 0.05 from 0.40 to 0.45;
  // it becomes the flick that update glides on.
  if (lastPos.x != -1) velocity = pos - lastPos;
  lastPos = pos;
}

void TFXFader::touchUp(float px, float py, int id) {
  (void)px;
  (void)py;
  // Only the touch that began the gesture can end it.
  if (!touching || id != gestureTouchId) return;
  endGesture();
}

namespace {

// Finds by bisection the t in 0..1 whose smootherstep is s. The 40 halvings narrow the interval
// below float precision. This holds while smootherstep rises over 0..1; an s above its range ends
// near 1, and one below ends near 0.
float smootherstepInverse(float s) {
  float lo = 0, hi = 1;
  for (int i = 0; i < 40; ++i) {
    const float mid = 0.5f * (lo + hi);
    if (smootherstep(mid) < s) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return 0.5f * (lo + hi);
}

// Pad coordinate 0..1 of cell coordinate f (0 at the first centre, cells - 1
// at the last).
float padCoordinate(float f, int cells) {
  // A single cell puts the coordinate in its centre.
  if (cells < 2) return 0.5f;
  const float half = 1.0f / (2.0f * static_cast<float>(cells));
  // With 4 cells, half is 0.125, so f 0 maps to 0.125, f 3 to 0.875 and f 1.5 to 0.5.
  return half + f * (1.0f - 2 * half) / static_cast<float>(cells - 1);
}

// Cell coordinate whose eased weights put `share` of the weight on the
// far neighbour, from the weighted mean of the cells.
float cellCoordinate(float mean, int cells) {
  if (cells < 2) return 0;
  // Clamping keeps a neighbour pair i, i+1 inside the grid. For example, mean 2.3 on 4 cells gives
  // i 2 and inverts the fraction 0.3.
  const int i = std::clamp(static_cast<int>(std::floor(mean)), 0, cells - 2);
  return static_cast<float>(i) + smootherstepInverse(std::clamp(mean - static_cast<float>(i), 0.0f, 1.0f));
}

}  // namespace

glm::vec2 TFXFader::positionOnGrid(int from, int to, glm::vec2 position) {
  float weights[8];
  AudioSettings::weightsFor(from, position.x, position.y, weights);
  // The code carries the columns in its low 16 bits and the rows in the high bits, so 0x20004 is 4
  // columns by 2 rows. Any code that fits no more than 8 cells in a valid grid falls back to 4 x
  // 2.
  int columns = static_cast<std::int16_t>(to & 0xFFFF);
  int rows = to >> 16;
  if (columns < 1 || rows < 1 || columns * rows > 8) {
    columns = 4;
    rows = 2;
  }
  // The weights of a position are its eased shares between neighbouring
  // cells on each axis, so their mean cell recovers it when the scenes are
  // neighbours on the new grid too.
  float meanColumn = 0, meanRow = 0;
  int heaviest = 0;
  for (int k = 0; k < 8; ++k) {
    meanColumn += weights[k] * static_cast<float>(k % columns);
    meanRow += weights[k] * static_cast<float>(k / columns);
    // Only a strictly larger weight replaces the current one, so ties keep the lowest scene
    // number.
    if (weights[k] > weights[heaviest]) heaviest = k;
  }
  glm::vec2 result(padCoordinate(cellCoordinate(meanColumn, columns), columns),
                   padCoordinate(cellCoordinate(meanRow, rows), rows));
  float check[8];
  // The result is checked by recomputing its weights on the new grid; any scene off by more than
  // 0.001 means the mix was not reproduced.
  AudioSettings::weightsFor(to, result.x, result.y, check);
  float error = 0;
  for (int k = 0; k < 8; ++k) error = std::max(error, std::fabs(check[k] - weights[k]));
  if (error > 1e-3f) {
    // The mix has no place on this grid: keep the scene it leans to.
    result = glm::vec2(padCoordinate(static_cast<float>(heaviest % columns), columns),
                       padCoordinate(static_cast<float>(heaviest / columns), rows));
  }
  return result;
}

void TFXFader::update() {
  // A touch taken away without a touchUp still ends its gesture here, at the next frame.
  if (touching && lost(gestureTouchId)) endGesture();
  // The glide: one step per 1/60 s, written to the live preset only.
  if (velocity.x != 0 || velocity.y != 0) {
    TFXPreset& preset = settings.preset;
    // The position is reread so the glide continues from the preset's current value, not a stale
    // copy.
    pos = glm::vec2(loadShared(preset.x), loadShared(preset.y));
    glide(pos, velocity);
    storeShared(preset.x, pos.x);
    storeShared(preset.y, pos.y);
    storeShared(preset.xyDirty, true);
  }
}

void TFXFader::endGesture() {
  touching = false;
  gestureTouchId = -1;
  settings.endGesture(16);
  settings.endGesture(17);
}

bool TFXFader::handles(int id) const {
  // focusedLayers maps a touch id to the layer holding it. An id missing from it counts only if it
  // began this pad's gesture.
  auto owner = g.focusedLayers.find(id);
  if (owner == g.focusedLayers.end()) return id == gestureTouchId;
  return owner->second == this;
}

bool TFXFader::lost(int id) const {
  auto owner = g.focusedLayers.find(id);
  return (owner != g.focusedLayers.end() && owner->second != this) || !isShown();
}

bool TFXFader::isShown() const {
  // The pad counts as hidden if it or any ancestor is not visible.
  for (const Layer* layer = this; layer != nullptr; layer = layer->parent) {
    if (!layer->visible) return false;
  }
  return true;
}
