#pragma once

#include <cstddef>
#include <cstdint>

// Caps that keep the work of reading an SVG file bounded whatever the file
// says. The points of the whole document (use copies included) are counted
// against one budget while it is built.
struct SvgLimits {
  // Groups nested deeper than this are skipped.
  static constexpr int maxDepth = 64;
  // Points of one flattened curve or ellipse; a curve or ellipse that would
  // need more is drawn with this many (coarser) points.
  static constexpr std::size_t maxCurvePoints = 10016;
  // Points of the whole document; shapes beyond it lose their geometry. An
  // icon holds a few thousand.
  static constexpr std::size_t maxDocumentPoints = 100000;

  // Elementary triangulation steps that all the fills of one document may
  // take together: about 0.2 s in a release build (the icons of the editor
  // take under a million); the fills past it are left out. Without it a file
  // of a few hundred bytes (curves flattened to thousands of points, or one
  // large shape used many times) could keep the main thread busy for seconds.
  static constexpr std::int64_t maxTriangulationWork = 20'000'000;

  std::size_t pointsLeft = maxDocumentPoints;
  bool reported = false;
  std::int64_t triangulationLeft = maxTriangulationWork;
  bool workReported = false;

  // Takes n points from the budget; false (and one log line per document)
  // when the budget is spent.
  bool take(std::size_t n);
  // Whether triangulation work is left; false (and one log line per
  // document) once it is spent.
  bool workLeft();
};
