/*
 * Adds only the Global reference to RootLayer's panel.
 */
#include "editor/widgets/TFXBG.h"

TFXBG::TFXBG(Global& global, Graphics& g) : RootLayer(g), global(global) {}

TFXBG::~TFXBG() = default;
