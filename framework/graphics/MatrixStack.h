#pragma once

#include <vector>

#include <glm/mat4x4.hpp>

// The current model matrix and the saved ones.
struct MatrixStack {
  std::vector<glm::mat4> stack;
  glm::mat4 curr = glm::mat4(1.0f);
};
