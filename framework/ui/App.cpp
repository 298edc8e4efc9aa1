/*
 * Owns the root layer: created with the app, deleted with it.
 */
#include "framework/ui/App.h"

#include "framework/ui/RootLayer.h"

App::App(Graphics& graphics) : root(new RootLayer(graphics)), g(graphics), dialogs(this) {}

App::~App() { delete root; }
