/*
 * Tests drive a GridSegmented, a grid of captioned cells numbered row by row, through its public
 * fields and calls. hitTest maps a parent-space point to row * columns + column, clamping outside
 * points to the nearest edge cell or returning -1. Touches select through it and call onChange
 * only when the index really changes. doLayout builds one mesh for each cell shown flat, plus one
 * with no flat cell. draw then paints the selected cell flat in the accent colour and the others
 * raised by the shadow offset.
 */
#include "editor/widgets/GridSegmented.h"

#include <gtest/gtest.h>

#include <limits>

#include "editor/widgets/WidgetTest.h"
#include "framework/graphics/Vbo.h"

using testsupport::boundsOf;
using testsupport::near;
using testsupport::nearColour;
using testsupport::rgba;

namespace {
// Eight captions, one for each cell of the default four rows by two columns.
const std::vector<std::string> kScenes = {"A", "B", "C", "D", "E", "F", "G", "H"};
}

class GridSegmentedTest : public testsupport::WidgetTest {
 protected:
  // gtest makes a fresh fixture, so a fresh grid with the eight captions, for every test.
  GridSegmented grid{global, g, kScenes};
};

TEST_F(GridSegmentedTest, StartsAsFourRowsOfTwoWithTheFirstCellSelected) {
  EXPECT_EQ(grid.rows, 4);
  EXPECT_EQ(grid.columns, 2);
  EXPECT_EQ(grid.selected, 0);
  EXPECT_FALSE(grid.useSmallFont);
  EXPECT_TRUE(grid.interactive);
  EXPECT_EQ(glm::vec4(grid.x, grid.y, grid.width, grid.height), glm::vec4(100, 100, 200, 400));
}

// At 200 x 400 on the origin each cell is 100 x 100. So (150, 250) is column 1, row 2, index 2 * 2
// + 1 = 5, and (250, 450) clamps to column 1, row 3, index 7.
TEST_F(GridSegmentedTest, TouchSelectsTheCellUnderTheFingerAndMovesStayInTheGrid) {
  grid.set(0, 0, 200, 400);
  std::vector<int> changes;
  grid.onChange = [&](int c) { changes.push_back(c); };
  EXPECT_TRUE(grid.touchDown(150, 250, 0));
  EXPECT_EQ(grid.selected, 5);
  grid.touchMoved(250, 450, 0);
  EXPECT_EQ(grid.selected, 7);
  grid.touchMoved(199, 399, 0);  // still 7: no report
  // A touch down outside the grid returns false and leaves 7 selected, so onChange fired only for
  // the two real changes.
  EXPECT_FALSE(grid.touchDown(201, 10, 1));
  EXPECT_EQ(grid.selected, 7);
  EXPECT_EQ(changes, (std::vector<int>{5, 7}));
}

// The right and bottom edges still count as inside: (200, 400) is cell 7 either way, and (99.9,
// 100) is column 0, row 1, index 2.
TEST_F(GridSegmentedTest, HitTestClampsOrRefusesPointsOutside) {
  grid.set(0, 0, 200, 400);
  struct Case {
    float x, y;
    int clamped, unclamped;
  };
  const Case cases[] = {
      {150, 250, 5, 5},  {0, 0, 0, 0},      {200, 400, 7, 7},   {99.9f, 100, 2, 2},
      {250, 450, 7, -1}, {-0.5f, 10, 0, -1}, {-60, -60, 0, -1}, {100, -1, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    EXPECT_EQ(grid.hitTest(true, c.x, c.y), c.clamped);
    EXPECT_EQ(grid.hitTest(false, c.x, c.y), c.unclamped);
  }
}

TEST_F(GridSegmentedTest, PointsThatAreNotNumbersAndEmptyGridsSelectNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  int changes = 0;
  grid.onChange = [&](int) { ++changes; };
  grid.selected = 3;
  // Not-a-number and infinite points hit no cell even when clamping, so the 3 set by hand stays
  // and nothing is reported.
  EXPECT_EQ(grid.hitTest(true, nan, 120), -1);
  grid.touchMoved(nan, 120, 0);
  grid.select(150, std::numeric_limits<float>::infinity());
  EXPECT_EQ(grid.selected, 3);
  EXPECT_EQ(changes, 0);
  // Zero or negative rows or columns give doLayout no meshes, and draw, touches and hit tests then
  // do nothing.
  for (auto [rows, columns] : {std::pair{0, 2}, std::pair{4, 0}, std::pair{-1, 3}}) {
    grid.rows = rows;
    grid.columns = columns;
    grid.doLayout();
    EXPECT_TRUE(grid.vbos.empty());
    grid.draw();
    grid.touchMoved(150, 150, 0);
    EXPECT_EQ(grid.hitTest(true, 150, 150), -1);
  }
  EXPECT_EQ(changes, 0);
}

// Eight cells drawn with two captions and a selection of 12, then -7, beyond both ends. The mesh
// count is the eight cells plus the one with none flat.
TEST_F(GridSegmentedTest, MissingCaptionsAndSelectionsOutsideTheGridDrawSafely) {
  GridSegmented few(global, g, {"A", "B"});  // 8 cells, 2 captions
  few.selected = 12;
  few.draw();
  EXPECT_EQ(few.vbos.size(), 9u);
  few.selected = -7;
  few.draw();
}

TEST_F(GridSegmentedTest, FlatCellReachesUnderItsRaisedNeighbours) {
  // 200 x 400 at (0, 0): cells 100 x 100, shadow 5. Each case is the box of
  // the accent colour: the flat cell plus its accent corner triangle.
  grid.set(0, 0, 200, 400);
  struct Case {
    int rows, columns, s;
    glm::vec4 bounds;
  };
  // Cell 5 is row 2, column 1, spanning x 100..200 and y 200..300. Its expected box starts 5
  // further left and 5 higher, where the raised neighbours moved up and left.
  const Case cases[] = {
      {4, 2, 0, {0, 0, 95, 95}},        // top left: shrinks from the right and bottom
      {4, 2, 5, {95, 195, 200, 300}},   // right column: widens left, triangle below
      {4, 2, 6, {0, 295, 100, 400}},    // bottom left: taller, triangle to the right
      {4, 2, 7, {95, 295, 200, 400}},   // bottom right
      {1, 2, 1, {95, 0, 200, 400}},     // one row keeps the full height
      {2, 1, 1, {0, 195, 200, 400}},    // one column keeps the full width
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " x " << c.columns << " cell " << c.s);
    grid.rows = c.rows;
    grid.columns = c.columns;
    auto vbo = grid.createCellVbo(c.s);
    EXPECT_TRUE(near(boundsOf(*vbo, global.accentColor), c.bounds, 0.05f));
  }
  // With -1 no cell is flat, so the mesh has no accent at all. The raised fill is half the
  // background with 0.5 added to alpha.
  auto none = grid.createCellVbo(-1);
  EXPECT_FALSE(testsupport::hasColour(*none, global.accentColor));
  const glm::vec4 raised = global.bgColor * 0.5f + glm::vec4(0, 0, 0, 0.5f);
  // Every cell raised: up and left by the shadow offset.
  EXPECT_TRUE(near(boundsOf(*none, raised), glm::vec4(-5, -5, 195, 395), 0.05f));
  // doLayout keeps the two rows of one column left by the last case.
  grid.doLayout();
  EXPECT_EQ(grid.vbos.size(), 3u);  // 2 x 1 cells, then none
}

TEST_F(GridSegmentedTest, SelectedCellSitsFlatInTheAccentAndTheOthersStandRaised) {
  // The 240 x 440 target leaves 20 pixels round the grid at (20, 20). Cell 5 then spans x 120..220
  // and y 220..320, so (210, 305) lies inside it.
  resize(240, 440);
  grid.set(20, 20, 200, 400);
  grid.selected = 5;
  grid.draw();
  auto& p = pixels("gridsegmented");
  const glm::vec4 a = global.accentColor, r = global.bgColor * 0.5f;
  EXPECT_TRUE(nearColour(p.at(210, 305), rgba(a.r, a.g, a.b)));  // cell 5, flat
  EXPECT_TRUE(nearColour(p.at(40, 105), rgba(r.r, r.g, r.b)));   // cell 0, raised
  // The raised cells leave a strip of their places free inside the outline.
  EXPECT_TRUE(nearColour(p.at(217, 100), rgba(0, 0, 0)));
  EXPECT_TRUE(nearColour(p.at(100, 417), rgba(0, 0, 0)));
  // At x 220, the grid's right edge 20 + 200, the outline is still drawn white.
  EXPECT_TRUE(nearColour(p.at(220, 100), rgba(1, 1, 1)));
  // With no selection, no pixel anywhere may come within 3 per channel of the accent colour.
  grid.selected = -1;
  g.clear(glm::vec4(0, 0, 0, 1));
  grid.draw();
  auto& q = pixels("gridsegmented-none");
  EXPECT_FALSE(nearColour(q.at(210, 305), rgba(a.r, a.g, a.b)));
  int accent = 0;
  for (int y = 0; y < 440; ++y)
    for (int x = 0; x < 240; ++x)
      if (testsupport::channelDistance(q.at(x, y), rgba(a.r, a.g, a.b)) <= 3) ++accent;
  EXPECT_EQ(accent, 0);
}
