#include "framework/graphics/Font.h"

#include "framework/core/Log.h"

// Text is not wired up yet: a Font behaves as one that was never loaded.

Font::~Font() {}

bool Font::load(const std::vector<unsigned char>&, float s) {
  size = s * 0.5f;
  Log::e() << "Could not create stash.";
  return false;
}

Rectf Font::getRect(const std::string&, float, float) const {
  Log::e() << "Calling getRect on null Font";
  return Rectf(0, 0, 0, 0);
}

float Font::getWidth(const std::string& text) const { return getRect(text, 0, 0).width; }

float Font::getHeight(const std::string& text) const { return getRect(text, 0, 0).height; }

glm::vec2 Font::getDims(const std::string& text) const {
  const Rectf r = getRect(text, 0, 0);
  return {r.width, r.height};
}

void Font::draw(Graphics&, const std::string&, float, float) {
  Log::e() << "Calling getRect on null Font";
}

void Font::drawCentred(Graphics& g, const std::string& text, glm::vec2 p) {
  const Rectf r = getRect(text, 0, 0);
  draw(g, text, p.x - (r.x + r.width / 2), p.y - (r.y + r.height / 2));
}

void Font::drawVerticallyCentred(Graphics& g, const std::string& text, glm::vec2 p,
                                 HTextAlign align) {
  if (align == ALIGN_CENTRE) {
    drawCentred(g, text, p);
    return;
  }
  const Rectf r = getRect(text, 0, 0);
  const float y = p.y - (r.y + r.height / 2);
  draw(g, text, align == ALIGN_LEFT ? p.x : p.x - r.width, y);
}

void Font::fontstashError(int, int) {}
