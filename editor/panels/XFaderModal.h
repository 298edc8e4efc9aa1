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
};
