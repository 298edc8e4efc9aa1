#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "framework/ui/Layer.h"

class AudioSettings;
class FXChain;
class FXSlider;
class Global;
class Shader;
class SliderGrid;
class Vbo;

// The editor's main control: one vertical slider per effect of the chain, in
// a reorderable grid of eight columns. The section owns the grid (its only
// child), draws every slider with three instanced draws (shadows, faces,
// outlines) from two shared meshes, and refills the shaders' per-slider
// arrays from the sliders every step and every frame, so scene changes, automation and
// preset loads show at the next frame. Each drag that changes the order is
// reported through `orderChanged` as the effect numbers in slot order.
// Main thread only; the chain and settings belong to the engine, which must
// outlive the section.
class FXSliderSection : public Layer {
 public:
  FXSliderSection(Global& global, Graphics& g, FXChain& effects, AudioSettings& settings);
  ~FXSliderSection() override;

  void draw() override;
  // The reorder wiggle moves with time while it shows.
  bool isAnimating() const override { return wiggle > 0; }
  // The grid fills the section with Global::spacing between slots, eight
  // columns; the meshes follow the new slider size.
  void doLayout() override;
  // The reorder wiggle's fade and the per-slider arrays.
  void update() override;
  // The per-slider arrays from the sliders as they stand: every step and
  // every draw.
  void fillArrays();
  // One slider's outline and fill, centred on the origin; the colours and
  // rest values of every slider.
  void buildMeshes();

  // The wiggle eased in and out, 0..1.
  static float easeWiggle(float wiggle);
  // The shader texts, with "NUM_SLIDERS" still in them.
  static const char* const fillVertex;
  static const char* const fillFragment;

  std::vector<FXSlider*> sliders;  // by effect number; the grid owns them
  SliderGrid* grid;
  std::shared_ptr<Shader> fillShader;
  std::shared_ptr<Vbo> outlineVbo;
  std::shared_ptr<Vbo> fillVbo;
  std::vector<glm::vec2> shadowOffsets;  // slider centres, grid space
  std::vector<glm::vec2> faceOffsets;    // the centres raised by the press state
  std::vector<float> amounts;
  std::vector<float> centres;  // rest values
  std::vector<glm::vec4> colors;
  FXChain& effects;
  Global& global;
  AudioSettings& settings;
  std::function<void(const std::vector<int>&)> orderChanged;
  float wiggle = 0;  // 0..1, how far the reorder wiggle has faded in
};
