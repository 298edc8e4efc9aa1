/*
 * Two budgets per document: take draws points, and workLeft only reads the triangulation count.
 */
#include "framework/graphics/SvgLimits.h"

#include "framework/core/Log.h"

bool SvgLimits::take(std::size_t n) {
  if (n <= pointsLeft) {
    pointsLeft -= n;
    return true;
  }
  // The budget is zeroed on failure. With 10 left, take(50) fails, and so does a later take(5).
  pointsLeft = 0;
  if (!reported) {
    Log::e() << "ERROR: svg holds more than " << maxDocumentPoints << " points, the rest is left out";
    reported = true;
  }
  return false;
}

bool SvgLimits::workLeft() {
  if (triangulationLeft > 0) return true;
  if (!workReported) {
    Log::e() << "ERROR: svg needs more triangulation work than one document may take, the rest of its fills is left out";
    workReported = true;
  }
  return false;
}
