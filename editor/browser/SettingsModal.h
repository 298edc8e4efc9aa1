#pragma once

#include "editor/panels/Modal.h"

class Credits;
class Scroller;
class TFXButton;
class TFXLabel;

// The extras panel, opened by the cog: the title "EXTRAS", the credits in a
// scroller with a half-transparent dark background, "HELP", which opens the
// help web page in the system browser and leaves the panel open, and "OK",
// which closes it. Every show lays the panel out for the current window.
// Main thread only.
class SettingsModal : public Modal {
 public:
  // The help pages.
  static constexpr const char* helpUrl = "https://help.tarvofx.app/tarvofx/help/";

  SettingsModal(Global& global, Graphics& g);
  ~SettingsModal() override;

  // Half the root's width, its height less 4 x padding, centred on it.
  void doLayout() override;
  void show() override;

  TFXLabel* titleLabel;
  TFXButton* okButton;
  TFXButton* helpButton;
  Scroller* scroller;
  Credits* credits;  // owned by the scroller's content
};
