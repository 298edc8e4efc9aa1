#include "framework/graphics/SvgLimits.h"

#include "framework/core/Log.h"

bool SvgLimits::take(std::size_t n) {
  if (n <= pointsLeft) {
    pointsLeft -= n;
    return true;
  }
  pointsLeft = 0;
  if (!reported) {
    Log::e() << "ERROR: svg holds more than " << maxDocumentPoints << " points, the rest is left out";
    reported = true;
  }
  return false;
}
