#pragma once

#include "editor/panels/Modal.h"

class AudioSettings;
class TFXFader;

// The modal panel that holds the XY pad. Every show lays it out for the
// current screen shape: half the root's width, the root's height less four
// paddings, centred; a screen wider than high gets 4 columns by 2 rows,
// otherwise 2 by 4, stored also in AudioSettings::xyGrid for the engine.
class XFaderModal : public Modal {
 public:
  XFaderModal(Global& global, Graphics& g, AudioSettings& settings);
  ~XFaderModal() override;

  void doLayout() override;
  // Lays out, stops any glide left from the last time, then Modal::show.
  void show() override;

  TFXFader* fader;  // the only child
  AudioSettings* settings;

 private:
  // The position the pad stood on before a change of grid moved it, on the
  // grid it was set on, and where the move put it. While the position stays
  // where the move put it (untouched), later grids are reached from that
  // original mix, so a mix the other grid cannot hold comes back whole when
  // the window returns to its grid.
  int originGrid = 0;  // 0: none remembered
  float originX = 0;
  float originY = 0;
  float movedX = -1;
  float movedY = -1;
};
