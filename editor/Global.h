#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "framework/graphics/Font.h"

struct Graphics;
class Shader;
class App;

// The editor's shared look: two fonts, colours, metrics that follow the size
// of the central panel, three shaders several widgets draw with, and the two
// function members through which widgets report to the app. One lives in the
// editor app and is passed by reference to every widget; it and the Graphics
// must outlive them. Main thread only.
class Global {
 public:
  Global() = default;
  Global(const Global&) = delete;
  Global& operator=(const Global&) = delete;

  // Once, first thing in the editor's set-up, before any widget is built:
  // colours, the three shaders and the bytes of "Dosis-Medium.ttf" (the fonts
  // are loaded by doLayout). A missing font file leaves fontData empty.
  void init(Graphics& g, App* app);
  // Every layout pass, with the size of the central panel in pixels: reloads
  // both fonts and sets the metrics. A size that is not a finite number
  // counts as 0.
  void doLayout(float width, float height);

  Font font;     // "Dosis-Medium.ttf" at 60 x c
  Font bigFont;  // the same at 90 x c: labels, titles, the notice
  glm::vec4 bgColor{0, 0, 0, 1};
  // Outer padding, pixels; every layout pass starts from kStartPadding.
  static constexpr int kStartPadding = 10;
  int padding = kStartPadding;
  int spacing = 10;  // between widgets, pixels
  float cornerRadius = 6;
  float strokeWeight = 2;
  glm::vec4 accentColor{0, 0, 0, 1};
  glm::vec4 highlightColor{0, 0, 0, 1};
  // How far up and left (subtracted) a raised face sits above its shadow.
  glm::vec2 shadowOffset{0, 0};
  std::shared_ptr<Shader> sliderShader;       // instanced effect sliders
  std::shared_ptr<Shader> levelShader;        // two-colour level band
  std::shared_ptr<Shader> vertexColorShader;  // vertex colours over bgColor
  // Shows a new preset name; installed by the preset name section.
  std::function<void(std::string)> presetNameChanged;
  // The user changed parameter `index` to `value`; installed by the editor.
  std::function<void(unsigned index, float value)> parameterEdited;
  App* app = nullptr;  // not owned
  std::vector<unsigned char> fontData;
};
