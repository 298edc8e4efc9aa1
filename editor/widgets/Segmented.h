#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "editor/widgets/SegmentedLayer.h"

class Vbo;

// A strip of options of which exactly one is selected: a touch selects the
// option under the finger and sliding along the strip moves the selection;
// past either end the end option stays selected. Main thread only.
class Segmented : public SegmentedLayer {
 public:
  // 240 x 60, option 0 selected.
  Segmented(Global& global, Graphics& g, std::vector<std::string> options);
  ~Segmented() override;

  // One strip per option; call again after resizing.
  void createVbos();

  void draw() override;
  // Always keeps the touch; a point that is not a number changes nothing.
  bool touchDown(float x, float y, int id) override;
  void touchMoved(float x, float y, int id) override;

  int selected = 0;  // owners keep it within the options
  std::vector<std::shared_ptr<Vbo>> vbos;
  std::vector<glm::vec4> textColors;          // captions of options not selected
  std::vector<glm::vec4> selectedTextColors;  // caption of the selected option
};
