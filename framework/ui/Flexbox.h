#pragma once

// The flexbox layout classes: describe a tree of layers with attributes, lay
// it out in one pass and write the rectangles into the layers.
#include "framework/ui/flexbox/Layout.h"
#include "framework/ui/flexbox/LayoutAttribute.h"
#include "framework/ui/flexbox/LayoutBase.h"
#include "framework/ui/flexbox/LayoutDescription.h"
#include "framework/ui/flexbox/LayoutNode.h"
#include "framework/ui/flexbox/LayoutNodeCreator.h"
