#pragma once

#include <vector>

#include <glm/vec2.hpp>

// Turns a polyline, open or closed, into a band of triangles of constant
// width with mitred joins (no mitre limit). Appends positions and index
// triples to the caller's vectors and makes no GL call.
class MitredLine {
 public:
  // A line y = slope x + intercept, or x = intercept when vertical.
  struct Line {
    float slope = 0;
    float intercept = 0;
    bool vertical = false;
  };

  // Appends the band and returns the number of positions added: 2k for an
  // open line of k points, 2k + 2 for a closed one. Repeated consecutive
  // points (and a closing point equal to the first of a closed line) are
  // dropped first; fewer than two distinct points add nothing.
  int getVerts(const std::vector<glm::vec2>& points, std::vector<glm::vec2>& outVerts,
               std::vector<unsigned int>& outIndices, bool closed, bool last = false);

  // The pair of band points at joint p1 between p0 and p2: first on the -n
  // side (on the polyline when one-sided), then the other.
  void getStripCoord(const glm::vec2& p0, const glm::vec2& p1, const glm::vec2& p2,
                     glm::vec2& out1, glm::vec2& out2);

  float width = 0.5f;
  bool squareCap = true;
  // The band lies wholly on the -n side, the polyline being its edge.
  bool oneSided = false;
  Line a1, a2, b1, b2;

 private:
  glm::vec2 normal(glm::vec2 a, glm::vec2 b) const;
  static Line lineThrough(glm::vec2 a, glm::vec2 b);
  static glm::vec2 intersect(const Line& p, const Line& q);
  std::vector<glm::vec2> distinct;
  std::vector<glm::vec2> pairs;
};
