#pragma once

#include <memory>

#include <glm/vec2.hpp>

#include "framework/ui/Layer.h"

class AudioSettings;
class Global;
class Shader;
class Vbo;

// The XY pad: scenes A..H on a grid of cells (columns x rows, row by row
// from the top left, as AudioSettings::xyGrid lays them out), and a position
// 0..1 on each axis (y down) that the engine turns into the XY mix. A touch
// writes the position into the live preset and reports parameters 16 ("x")
// and 17 ("y"), framed by beginGesture / endGesture on 16 and 17; a flick
// leaves the position gliding (x 0.94 a frame, 60 frames a second) and
// bouncing off the edges. A glow marks the position and swells with the
// output level; each scene's letter grows and whitens with its weight.
//
// The live preset owns the position: every draw copies it into `pos` first.
// A gesture whose touch is lost (the pad or an ancestor is hidden, the id
// now belongs to another layer, or the pad is deleted) ends at once, exactly
// once, and the rest of that touch is ignored; coordinates that are not
// finite numbers are ignored. Main thread only.
class TFXFader : public Layer {
 public:
  TFXFader(Global& global, Graphics& g, AudioSettings& settings);
  // Ends a gesture still open.
  ~TFXFader() override;

  void draw() override;
  bool touchDown(float x, float y, int id) override;
  void touchMoved(float x, float y, int id) override;
  void touchUp(float x, float y, int id) override;
  // Notices a touch lost since the last frame.
  void update() override;
  bool isAnimating() const override { return velocity.x != 0 || velocity.y != 0; }
  // The next draw rebuilds both meshes.
  void invalidateMeshes();

  // The pad position (0..1, y down) for a point in the parent's space,
  // clamped to the pad.
  glm::vec2 positionAt(float px, float py) const;
  // One frame of the glide: slows, moves and bounces `pos` with `velocity`.
  // Does nothing while the velocity is zero.
  static void glide(glm::vec2& pos, glm::vec2& velocity);
  // The position on grid `to` (AudioSettings::xyGrid's coding) whose scene
  // weights are those of `position` on grid `from`; where the new grid
  // cannot hold that mix (scenes no longer neighbours), the position whose
  // weights come nearest, on the cell of the heaviest scene.
  static glm::vec2 positionOnGrid(int from, int to, glm::vec2 position);
  // Centre of scene cell i in the parent's space.
  glm::vec2 cellCentre(int i) const;

  static const char* const padVertex;
  static const char* const padFragment;

  std::shared_ptr<Shader> shader;
  Global& global;
  AudioSettings& settings;
  int rows = 4;
  int columns = 2;
  std::shared_ptr<Vbo> gridVbo;
  std::shared_ptr<Vbo> padVbo;
  glm::vec2 pos{0, 0};
  bool touching = false;
  glm::vec2 velocity{0, 0};
  glm::vec2 lastPos{-1, -1};
  int gestureTouchId = -1;  // the touch that began the current gesture
  // Where the editor placed the position when it opened the pad on a scene,
  // and that scene (-1: none). While the position is still there, closing
  // the pad keeps that scene.
  glm::vec2 placed{-1, -1};
  int placedScene = -1;

 private:
  void buildMeshes();
  void endGesture();
  void moveTo(float px, float py);
  // A touch this pad owns in the layer tree, or the one that began its
  // gesture.
  bool handles(int id) const;
  // The gesture's touch now belongs to another layer, or the pad is hidden.
  bool lost(int id) const;
  bool isShown() const;
};
