#pragma once

class Layer;

// The flexbox trees that place the widgets of the editor's central panel:
// the wide tree (presets and scenes in a column left of the sliders, volume
// and hold-clear right of them) for a panel wider than high, the narrow tree
// (sliders over a row of buttons, scenes and hold-clear) otherwise. The
// editor's layout fills it with its widgets and metrics on every pass; any
// layers will do. Main thread only.
struct PanelTree {
  Layer* presetLabel = nullptr;
  Layer* presetsSection = nullptr;
  Layer* sceneLabel = nullptr;  // wide tree only
  Layer* sceneSelector = nullptr;
  Layer* xyButton = nullptr;
  Layer* orderButton = nullptr;
  Layer* sliders = nullptr;
  Layer* volumeSlider = nullptr;
  Layer* holdClear = nullptr;
  int padding = 0;          // pixels
  int spacing = 0;          // pixels
  float labelHeight = 0;    // of "PRESET" in the big font
  float textHeight = 0;     // of "H" in the text font

  // Writes the rectangles of the layers above into their places in `bg`
  // (the panel, whose own rectangle stays as it is).
  void layOut(Layer* bg, bool wide) const;
};
