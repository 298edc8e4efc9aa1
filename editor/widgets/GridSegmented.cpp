/*
 * Builds and draws a grid of selectable cells. doLayout bakes one mesh for each possible selection
 * plus one with none selected, and draw picks the mesh that matches `selected` before laying the
 * captions over it. Touches reach a cell through hitTest, and select stores the cell and reports a
 * change to onChange. When `vbos` is empty, the meshes are rebuilt at the next draw.
 */
#include "editor/widgets/GridSegmented.h"

#include <algorithm>
#include <cmath>

#include "editor/Global.h"
#include "framework/core/Helpers.h"
#include "framework/graphics/Drawer.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Vbo.h"

GridSegmented::GridSegmented(Global& global, Graphics& g, std::vector<std::string> opts)
    : Layer(g, ""), global(global), options(std::move(opts)) {
  interactive = true;
  set(100, 100, 200, 400);
}

GridSegmented::~GridSegmented() = default;

std::shared_ptr<Vbo> GridSegmented::createCellVbo(int s) {
  // A grid without rows or columns gets an empty mesh rather than dividing by zero below.
  if (cellCount() == 0) return Vbo::create();
  const float X = x, Y = y, W = width, H = height;
  const float cw = W / float(columns), ch = H / float(rows);
  const float px = global.shadowOffset.x, py = global.shadowOffset.y;
  const float cr = global.cornerRadius;
  const int last = rows * columns - 1;
  // Rounds only the grid's own corners: cell 0, cell columns-1, the last cell and the first cell
  // of the last row. With 4 rows of 2 columns those are cells 0, 1, 7 and 6.
  auto corners = [&](int i, Drawer& d, const Rectf& r) {
    d.drawRoundedRect(r, cr, i == 0, i == columns - 1, i == last, i == (rows - 1) * columns);
  };
  Drawer d;
  d.strokeWeight = 2;
  d.fill();

  // The flat cell stretches to meet its raised neighbours, which sit one shadow offset up and
  // left. Past the first column it starts px earlier, and the last column then grows by px.
  // Example: with cw 100 and px 4, column 1 of 2 runs from X+96 to X+200.
  if (s != -1) {
    const int col = s % columns, row = s / columns;
    Rectf C(X + float(col) * cw, Y + float(row) * ch, cw, ch);
    if (col > 0) {
      C.x -= px;
      if (col == columns - 1) C.width += px;
    } else {
      C.width -= px;
    }
    // A single column has no neighbour to meet, so it keeps the plain cell width.
    if (columns == 1) C.width = cw;
    if (row > 0) {
      C.y -= py;
      if (row == rows - 1) C.height += py;
    } else {
      C.height -= py;
    }
    if (rows == 1) C.height = ch;
    d.setColor(global.accentColor);
    corners(s, d, C);
    // Wedges one shadow offset in size at the flat cell's right and bottom edges. They are in the
    // accent colour toward a following row or column and in bgColor toward a preceding one.
    const float xr = C.x + C.width, yb = C.y + C.height;
    if (col == columns - 1) {
      if (row < rows - 1) {
        d.setColor(global.accentColor);
        d.drawTriangle({xr, yb}, {xr - px, yb}, {xr, yb + py});
      }
      if (row > 0) {
        d.setColor(global.bgColor);
        d.drawTriangle({xr, C.y}, {xr - px, C.y}, {xr, C.y + py});
      }
    }
    if (row == rows - 1) {
      if (col < columns - 1) {
        d.setColor(global.accentColor);
        d.drawTriangle({xr, yb}, {xr + px, yb}, {xr, yb - py});
      }
      if (col > 0) {
        d.setColor(global.bgColor);
        d.drawTriangle({C.x, yb}, {C.x + px, yb}, {C.x, yb - py});
      }
    }
  }

  d.setColor(1);
  d.noFill();
  d.drawRoundedRect(Rectf(X, Y, W, H), cr);

  // Halves bgColor and gives alpha a*0.5+0.5, so an opaque bgColor yields an opaque face at half
  // brightness.
  const glm::vec4 raised = global.bgColor * 0.5f + glm::vec4(0, 0, 0, 0.5f);
  for (int i = 0; i <= last; ++i) {
    if (i == s) continue;
    const Rectf R(X - px + float(i % columns) * cw, Y - py + float(i / columns) * ch, cw, ch);
    d.fill();
    d.setColor(raised);
    corners(i, d, R);
    d.noFill();
    d.setColor(1);
    corners(i, d, R);
  }
  auto vbo = Vbo::create();
  d.commit(vbo);
  return vbo;
}

void GridSegmented::doLayout() {
  // The meshes hold parent coordinates, so all of them are rebuilt. Entry i shows cell i selected,
  // and the last entry shows none.
  vbos.clear();
  const int cells = cellCount();
  if (cells == 0) return;
  for (int i = 0; i < cells; ++i) vbos.push_back(createCellVbo(i));
  vbos.push_back(createCellVbo(-1));
}

void GridSegmented::draw() {
  const int cells = cellCount();
  if (cells == 0) return;
  if (vbos.empty()) doLayout();
  g.setColor(1);
  // A selection outside the grid shows the grid with no cell selected.
  const bool valid = selected >= 0 && selected < cells && selected < int(vbos.size()) - 1;
  (valid ? vbos[size_t(selected)] : vbos.back())->draw(g);
  g.fill();
  g.setColor(1);
  Font& font = useSmallFont ? global.font : global.bigFont;
  const double cw = double(width) / columns, ch = double(height) / rows;
  // Cells without a caption stay blank.
  const int captions = std::min(cells, int(options.size()));
  for (int i = 0; i < captions; ++i) {
    const int col = i % columns, row = i / columns;
    glm::vec2 centre(float(x + (col + 0.5) * cw), float(y + (row + 0.5) * ch));
    // Captions of raised cells move with their faces.
    if (i != selected) centre -= global.shadowOffset;
    font.drawCentred(g, options[size_t(i)], centre);
  }
}

int GridSegmented::hitTest(bool clampToGrid, float px, float py) const {
  if (cellCount() == 0 || !std::isfinite(px) || !std::isfinite(py)) return -1;
  if (!clampToGrid && !inside(px, py)) return -1;
  // A grid without width or height puts every point in its first column or row.
  auto cell = [](float offset, float size, int count) {
    // Also catches zero, negative and NaN sizes.
    if (!(size > 0)) return 0;
    // Truncating and then clamping sends points before the grid to the first cell and points past
    // it to the last. With width 200 and 2 columns, an offset of -10 gives 0 and an offset of 250
    // gives 1.
    const float v = std::trunc(offset / (size / float(count)));
    return int(clampf(v, 0, float(count - 1)));
  };
  return cell(px - x, width, columns) + cell(py - y, height, rows) * columns;
}

void GridSegmented::select(float px, float py) {
  if (cellCount() == 0 || !std::isfinite(px) || !std::isfinite(py)) return;
  const int cell = hitTest(true, px, py);
  if (cell == selected) return;
  selected = cell;
  if (onChange) onChange(cell);
}

// Only a touch that starts inside is kept. touchMoved then selects with clamping.
bool GridSegmented::touchDown(float px, float py, int) {
  const bool in = inside(px, py);
  if (in) select(px, py);
  return in;
}

void GridSegmented::touchMoved(float px, float py, int) { select(px, py); }
