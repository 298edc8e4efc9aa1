#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "framework/graphics/Drawer.h"
#include "framework/ui/Layer.h"

class Global;
class Vbo;

// A horizontal strip of equally wide text options in the editor's raised
// look: options that are not selected stand up and left by
// Global::shadowOffset, the selected one sits flat in its colour. This base
// builds the strip meshes, in the layer's own space; Segmented draws them and
// handles touches. Faces with alpha 0 show Global::bgColor, since the strip
// is drawn with Global::vertexColorShader. Main thread only.
class SegmentedLayer : public Layer {
 public:
  SegmentedLayer(Global& global, Graphics& g, std::vector<std::string> options);
  ~SegmentedLayer() override;

  // Option i in the layer's own space: (i W / n, 0, W / n, H). Empty when
  // there are no options.
  Rectf getOptionRect(int i) const;
  // The strip with option k selected (none when k is not an option).
  std::shared_ptr<Vbo> createVbo(int k);
  // The strip with the options whose flag is set selected; the strip is
  // drawn for one selected option at most.
  std::shared_ptr<Vbo> createVbo(const std::vector<bool>& selection);

  std::vector<std::string> options;
  std::function<void(int)> onChange;  // the newly selected index
  std::vector<glm::vec4> optionColors;  // face of each option while selected
  Global& global;
  Drawer drawer;  // reused for every strip
  glm::vec4 unselectedColor{0, 0, 0, 0};  // face of the options not selected
  float cornerRadius;  // refreshed from Global at every build

 protected:
  int count() const { return static_cast<int>(options.size()); }
};
