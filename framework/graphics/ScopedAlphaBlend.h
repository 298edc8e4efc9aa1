#pragma once

struct Graphics;

// Switches alpha blending on or off for a scope and restores what was there
// before. A scope that asks for the state already in force makes no GL call.
class ScopedAlphaBlend {
 public:
  ScopedAlphaBlend(Graphics& g, bool enabled);
  virtual ~ScopedAlphaBlend();
  ScopedAlphaBlend(const ScopedAlphaBlend&) = delete;
  ScopedAlphaBlend& operator=(const ScopedAlphaBlend&) = delete;

 private:
  Graphics& g;
  bool previous;
};
