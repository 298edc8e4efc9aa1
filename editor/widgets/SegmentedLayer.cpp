/*
 * Builds option-strip meshes in the layer's own space with one shared Drawer. createVbo(int) turns
 * an index into selection flags. createVbo(vector) draws the outline, each option's face and edge,
 * and the joints between a flat selected option and its raised neighbours, then commits the drawer
 * into a new Vbo.
 */
#include "editor/widgets/SegmentedLayer.h"

#include <algorithm>

#include "editor/Global.h"
#include "framework/graphics/Vbo.h"

SegmentedLayer::SegmentedLayer(Global& global, Graphics& g, std::vector<std::string> opts)
    : Layer(g, ""),
      options(std::move(opts)),
      optionColors(options.size(), global.accentColor),
      global(global),
      cornerRadius(global.cornerRadius) {
  interactive = true;
  drawer.strokeWeight = 1;
  drawer.fill();
}

SegmentedLayer::~SegmentedLayer() = default;

Rectf SegmentedLayer::getOptionRect(int i) const {
  const int n = count();
  if (n == 0) return Rectf();
  const float w = width / float(n);
  return Rectf(float(i) * w, 0, w, height);
}

std::shared_ptr<Vbo> SegmentedLayer::createVbo(int k) {
  // Holds at least one flag, so even an empty strip builds. An index outside the range selects
  // nothing.
  std::vector<bool> selection(size_t(std::max(count(), 1)), false);
  if (k >= 0 && k < int(selection.size())) selection[size_t(k)] = true;
  return createVbo(selection);
}

std::shared_ptr<Vbo> SegmentedLayer::createVbo(const std::vector<bool>& selection) {
  cornerRadius = global.cornerRadius;
  const float w = global.strokeWeight;
  const float px = global.shadowOffset.x, py = global.shadowOffset.y;
  const float cr = cornerRadius;
  const int n = count();
  // T is the half-transparent white used for the outline and the joint edges.
  const glm::vec4 F = unselectedColor, T(1, 1, 1, 0.5f);
  Drawer& d = drawer;

  d.strokeWeight = w;
  d.noFill();
  d.setColor(T);
  d.drawRoundedRect(Rectf(0, 0, width, height), cr);

  for (int i = 0; i < n; ++i) {
    const bool isSelected = size_t(i) < selection.size() && selection[size_t(i)];
    const bool prevSelected = i > 0 && size_t(i - 1) < selection.size() && selection[size_t(i - 1)];
    const bool first = i == 0;
    const bool end = i > 0 && i == n - 1;
    Rectf R = getOptionRect(i);
    d.fill();
    if (isSelected) {
      d.setColor(i < int(optionColors.size()) ? optionColors[size_t(i)] : global.accentColor);
    } else {
      R.x -= px;
      R.y -= py;
      d.setColor(F);
    }
    Rectf Q = R;
    Q.inset(w / 2);
    // The left edge of a selected face moves out by px when an option lies to its left. Its right
    // edge comes in by px/2 when one lies to its right. Example: with px 4, option 1 of 3 gains 4
    // on the left and loses 2 on the right.
    if (isSelected) {
      if (i == 0) {
        Q.width -= px / 2;
      } else {
        Q.x -= px;
        Q.width += i == n - 1 ? px : px / 2;
      }
    }
    d.drawRoundedRect(Q, cr - 1, first, end, end, first);

    if (isSelected && i > 0) {
      // The raised option to the left casts its side onto the flat one.
      const float B = Q.y + Q.height;
      d.setColor(F);
      d.drawTriangle({Q.x, B + w - py}, {Q.x + px - w, B}, {Q.x, B});
      d.setColor(T);
      d.drawQuad({Q.x, B - py}, {Q.x + px, B}, {Q.x + px - 0.77f * w, B + 0.77f * w},
                 {Q.x - 0.77f * w, B - py + 0.77f * w});
    }
    // After a flat option, this raised one's lower-left corner gets the matching wedge and edge
    // quad.
    if (prevSelected) {
      const float x0 = R.x - w / 2, y0 = R.y + R.height + w / 2;
      d.setColor(F);
      d.drawTriangle({x0, y0}, {x0 + px - w, y0}, {x0 + px - w, y0 + py - w});
      d.setColor(T);
      d.drawQuad({x0 + 0.77f * w, y0 - 0.77f * w}, {x0 + 0.77f * w + px, y0 - 0.77f * w + py},
                 {x0 + px, y0 + py}, {x0, y0});
    }
    if (isSelected && i > 0) {
      d.setColor(T);
      d.drawQuad({Q.x - 0.77f * w, Q.y - py - w + 0.77f * w}, {Q.x, Q.y - py - w},
                 {Q.x + px, Q.y - w}, {Q.x + px - 0.77f * w, Q.y - w + 0.77f * w});
    }
    // Only raised options get a white outline.
    if (!isSelected) {
      d.noFill();
      d.setColor(1);
      d.drawRoundedRect(R, cr, first, end, end, first);
    }
  }
  auto vbo = Vbo::create();
  d.commit(vbo);
  return vbo;
}
