/*
 * Draws the logo centred and scaled to the layer's width, and after a tap plays a burst: touchDown
 * resets the frame and every particle, update counts the elapsed steps, and draw advances by them,
 * emits one streak per particle, then spins and swells the logo. An animFrame of -1 marks the idle
 * state.
 */
#include "editor/browser/OrvaneLogo.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "framework/core/Helpers.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/SvgVbo.h"
#include "framework/graphics/Vbo.h"

OrvaneLogo::Particle::Particle() {
  speed = randf(0.1f, 1.5f);
  color.r = randf(0.5f, 1);
  color.g = randf(0.5f, 1);
  color.b = randf(0.5f, 1);
  color.a = 0.5f;
}

void OrvaneLogo::Particle::reset(int index) {
  prevPos = glm::vec2(0, 0);
  // The sine of the index scaled by 1000 gives each particle a scattered angle that is the same in
  // every burst.
  angle = static_cast<float>(std::sin(static_cast<double>(index)) * 1000);
  // Raising a 0..1 draw to the seventh power keeps most distances near the centre: a draw of 0.5
  // gives 350 × 0.0078 ≈ 2.7.
  distance = 350 * std::pow(randf(0, 1), 7.0f);
}

void OrvaneLogo::Particle::step(float x, std::vector<glm::vec2>& verts, std::vector<glm::vec4>& colors) {
  const float theta = static_cast<float>(static_cast<double>(speed) * 4 * (static_cast<double>(angle) + x));
  const glm::vec2 p(distance * x * std::cos(theta), distance * x * std::sin(theta));
  const glm::vec2 d = p - prevPos;
  verts.push_back(p);
  // The two back corners lie two steps behind the tip, half a step to either side across the
  // motion.
  verts.emplace_back(p.x - 2 * d.x + 0.5f * d.y, p.y - 2 * d.y - 0.5f * d.x);
  verts.emplace_back(p.x - 2 * d.x - 0.5f * d.y, p.y - 2 * d.y + 0.5f * d.x);
  color.a = x;
  colors.insert(colors.end(), 3, color);
  prevPos = p;
}

OrvaneLogo::OrvaneLogo(Global& globalLook, Graphics& graphics)
    : Layer(graphics, ""),
      svg(std::make_shared<SvgVbo>("orvane-logo.svg", 0.1f, false)),
      global(globalLook),
      particles(kNumParticles) {
  interactive = true;
  logoSize = glm::vec2(svg->width, svg->height);
}

OrvaneLogo::~OrvaneLogo() = default;

void OrvaneLogo::update() {
  if (animFrame >= 0) ++stepsSinceDraw;
}

bool OrvaneLogo::touchDown(float, float, int) {
  animFrame = 0;
  stepsSinceDraw = 0;
  for (size_t i = 0; i < particles.size(); ++i) particles[i].reset(static_cast<int>(i));
  return true;
}

void OrvaneLogo::draw() {
  g.setColor(1);
  g.pushMatrix();
  g.translate(x + width / 2, y + height / 2);
  // An icon that could not be loaded has no size to scale by.
  if (logoSize.x > 0) g.scale(width / logoSize.x);

  burstShown = animFrame >= 0;
  if (animFrame >= 0) {
    const float t = static_cast<float>(animFrame) / kLastFrame;
    // Ease-out quartic: at t = 0.5 the streaks have reached 1 − 0.0625 = 0.9375 of their distance.
    const float eased = 1 - std::pow(t - 1, 4.0f);
    std::vector<glm::vec2> verts;
    std::vector<glm::vec4> colors;
    verts.reserve(particles.size() * 3);
    colors.reserve(particles.size() * 3);
    for (Particle& particle : particles) particle.step(eased, verts, colors);
    if (!verts.empty()) {
      auto streaks = Vbo::create();
      streaks->setVertices(verts);
      streaks->setColors(colors);
      streaks->draw(g);
    }

    // Spin and swell during the first fifth of the burst.
    const float m = mapf(t, 0, 0.2f, 0, 1, true);
    g.rotateZ(smootherstep(m) * glm::two_pi<float>());
    // Rises to full swell at m = 0.7 and falls back to none at m = 1, so the scale goes 1 to 2 to
    // 1.
    const float swell = m < 0.7f ? m / 0.7f : (1 - m) / 0.3f;
    g.scale(1 + smootherstep(swell));

    const int advance = std::max(1, stepsSinceDraw);
    stepsSinceDraw = 0;
    // At frame 138 with 5 steps pending the burst ends (138 > 135) instead of passing kLastFrame.
    animFrame = animFrame > kLastFrame - advance ? -1 : animFrame + advance;
  }

  if (svg->vbo) {
    g.translate(-svg->width / 2, -svg->height / 2);
    svg->draw(g, 0, 0);
  }
  g.popMatrix();
}
