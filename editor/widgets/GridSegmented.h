#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/ui/Layer.h"

class Global;
class Vbo;

// A grid of text cells (rows x columns, row-major) of which one or none is
// selected, in the editor's raised look: cells not selected stand up and
// left by Global::shadowOffset, the selected one sits flat in the accent
// colour. A touch selects the cell under the finger and the selection follows
// the finger, staying within the grid. The scene selector is one. Meshes are
// built in the parent's space for every possible selection, so a moved grid
// needs a layout pass. Main thread only.
class GridSegmented : public Layer {
 public:
  // At (100, 100), 200 x 400; 4 rows of 2 columns; cell 0 selected.
  GridSegmented(Global& global, Graphics& g, std::vector<std::string> options);
  ~GridSegmented() override;

  void draw() override;
  // One mesh per cell selected, then one with none selected.
  void doLayout() override;
  bool touchDown(float x, float y, int id) override;
  void touchMoved(float x, float y, int id) override;

  // Selects the cell under the point (clamped into the grid) and tells
  // onChange when it changed. A point that is not a number changes nothing.
  void select(float x, float y);
  // The cell under the point (parent space); -1 when not clamping and the
  // point lies outside (edges inside), and for a point that is not a number
  // or a grid without cells.
  int hitTest(bool clampToGrid, float x, float y) const;
  // The grid with cell s selected, or none for -1.
  std::shared_ptr<Vbo> createCellVbo(int s);

  int rows = 4;
  int columns = 2;
  int selected = 0;  // -1: none
  bool useSmallFont = false;
  Global& global;
  std::vector<std::string> options;  // captions in cell order
  std::vector<std::shared_ptr<Vbo>> vbos;
  std::function<void(int)> onChange;  // the new selection, -1 included

 protected:
  int cellCount() const { return rows > 0 && columns > 0 ? rows * columns : 0; }
};
