/*
 * Builds the root layer as white with zero alpha.
 */
#include "framework/ui/RootLayer.h"

RootLayer::RootLayer(Graphics& g) : Layer(g, "root") { color = glm::vec4(1, 1, 1, 0); }
