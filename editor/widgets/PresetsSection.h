#pragma once

#include <functional>
#include <memory>
#include <string>

#include "framework/ui/Layer.h"

class Global;
class Vbo;

// The field under the "PRESET" caption: the current preset's name, shortened
// with "..." to fit, on a dark rounded background that turns to the accent
// colour while pressed; a tap opens the preset browser (onTap). Construction
// installs Global::presetNameChanged; once the section is deleted that
// function does nothing. Main thread only.
class PresetsSection : public Layer {
 public:
  // 200 x 50, interactive, showing "default".
  PresetsSection(Global& global, Graphics& g);
  ~PresetsSection() override;

  void draw() override;
  // Builds the background in the parent's coordinates and refits the name.
  void doLayout() override;
  bool touchDown(float x, float y, int id) override;
  // Only the touch that went down on the section taps it.
  void touchUp(float x, float y, int id) override;

  // displayName = presetName, shortened from the end with "..." until it is
  // narrower than the width less Global::spacing or nothing but "..." is
  // left. Never cuts a UTF-8 character in two.
  void fitName();

  Global& global;
  std::shared_ptr<Vbo> vbo;  // empty: rebuilt at the next draw
  std::string presetName = "default";
  std::string displayName = "default";
  bool pressed = false;
  std::function<void()> onTap;

 private:
  int touchId = -1;
  std::shared_ptr<PresetsSection*> self;  // cleared by the destructor
};
