#pragma once

#include <memory>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "framework/ui/Layer.h"

class Global;
class SvgVbo;

// The maker's logo ("orvane-logo.svg"), drawn centred and filling the
// layer's width. A tap sets off a burst of 141 frames: the logo spins once
// while swelling to twice its size and back (over the first 28 frames), and
// 1040 coloured streaks fly out from its centre on spiral paths and stay
// until the burst ends. Every step is one frame of the 60-frame-a-second
// loop. Main thread only.
class OrvaneLogo : public Layer {
 public:
  // One streak of the burst, in the icon's units around the logo's centre.
  struct Particle {
    // Draws the speed, then red, green and blue, from randf.
    Particle();
    // Back to the centre for a new burst; particle `index` keeps the same
    // direction in every burst and draws a new distance.
    void reset(int index);
    // Appends one triangle (three positions and three colours) for eased
    // progress x (0..1): a streak pointing along the motion, twice the last
    // step's movement long, with alpha x.
    void step(float x, std::vector<glm::vec2>& verts, std::vector<glm::vec4>& colors);

    glm::vec2 prevPos{0, 0};
    glm::vec4 color{1, 1, 1, 0.5f};
    float angle = 0;
    float distance = 100;
    float speed = 1;
  };

  static constexpr int kNumParticles = 1040;
  // Frames 0 to kLastFrame are drawn; then the logo is idle again.
  static constexpr int kLastFrame = 140;

  OrvaneLogo(Global& global, Graphics& g);
  ~OrvaneLogo() override;

  void draw() override;
  // Also while the last frame drawn still shows the burst, so the logo at
  // rest is drawn once the burst is over.
  bool isAnimating() const override { return animFrame >= 0 || burstShown; }
  // Counts the 1/60 s steps of the burst since the last draw, which moves
  // the burst on by as many frames (at least one), so it lasts as long at
  // any drawing rate.
  void update() override;
  // Starts (or restarts) the burst; keeps the touch, whose moves and release
  // do nothing.
  bool touchDown(float px, float py, int id) override;

  // The icon's size as loaded.
  glm::vec2 logoSize{0, 0};
  std::shared_ptr<SvgVbo> svg;
  Global& global;
  std::vector<Particle> particles;
  // Frame of the running burst, 0..kLastFrame; -1 when idle.
  int animFrame = -1;
  int stepsSinceDraw = 0;
  bool burstShown = false;  // the last draw drew a frame of the burst
};
