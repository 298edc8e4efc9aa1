#pragma once

#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include "framework/graphics/Rectf.h"

class Vbo;

// Outlines of rounded rectangles: clockwise on screen (y down) from the top of
// the left edge, each corner an arc from a table of points on a unit quarter
// circle, ending with the closing point (x, y + radius). All of them append
// to the output; none empties it first. A negative or non-finite radius gives
// square corners, and a radius above half the rectangle's smaller side is
// taken as that half, so the outline never leaves the rectangle.

// Fills `table` with n points (cos a + 1, sin a + 1), a = pi + (i / n) pi/2.
void createRoundedRectCache(std::vector<glm::vec2>& table, int n);
// Appends 4n + 1 points built from the table.
void roundedRectVerts(const Rectf& r, float radius, std::vector<glm::vec2>& out,
                      const std::vector<glm::vec2>& table);
// From the shared table of 20 points: 81 points.
void getRoundedRectVerts(const Rectf& r, float radius, std::vector<glm::vec2>& out);
// From a table whose size follows the radius; below 4 just the four corners.
void getPerfectRoundedRectVerts(const Rectf& r, float radius, std::vector<glm::vec2>& out);
// Replaces the Vbo's geometry with a filled (triangle fan) or outlined
// (triangles of the given stroke width) rounded rectangle.
void makeRoundedRectVbo(std::shared_ptr<Vbo> vbo, const Rectf& r, float radius, bool filled,
                        float strokeWidth);

namespace roundedrect {

// Which corners are rounded; a corner that is not contributes its single
// rectangle corner instead of its arc.
struct Corners {
  bool topLeft = true;
  bool topRight = true;
  bool bottomRight = true;
  bool bottomLeft = true;
};

// Points per corner for an arc of the given radius when each step may span
// `chord` units: the whole part of 2 pi / (asin(chord / r) / 2), capped so a
// huge radius cannot ask for an unbounded table.
int arcPointCount(float radius, float chord);

// The one outline builder behind all of the above: the corners' arcs from
// `table` (or single corners), then the closing point.
void appendOutline(const Rectf& r, float radius, const std::vector<glm::vec2>& table, Corners corners,
                   std::vector<glm::vec2>& out);

// The outline with arcs whose point count follows the radius (a step of
// `chord` units); a radius below `chord` gives just the four corners.
void appendPerfectOutline(const Rectf& r, float radius, float chord, Corners corners,
                          std::vector<glm::vec2>& out);

}  // namespace roundedrect
