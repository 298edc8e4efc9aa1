#pragma once

#include <array>
#include <cmath>
#include <limits>

// Style vocabulary of the flexbox engine. Boxes are border boxes (a width
// includes the padding); the defaults are those of a column layout: children
// run top to bottom, stretch across, start at the top, never shrink and take
// their own size as the flex basis. No wrapping.
namespace flex {

constexpr float kUndefined = std::numeric_limits<float>::quiet_NaN();

// Largest length the engine works with, in either direction: every resolved
// length and every size is held within it, so sums over any tree stay finite.
constexpr float kMaxLength = 1e9f;

// NaN stays NaN.
inline float limitLength(double v) {
  return static_cast<float>(v > kMaxLength ? kMaxLength : (v < -kMaxLength ? -kMaxLength : v));
}

inline bool isDefined(float v) { return !std::isnan(v); }

// Main axis of a container: Column lays children out top to bottom, Row left to right.
enum class Direction { Column, Row };

enum class Justify { FlexStart, Center, FlexEnd, SpaceBetween, SpaceAround, SpaceEvenly };

// Cross-axis placement of the children of a container.
enum class Align { Stretch, FlexStart, Center, FlexEnd };

// All applies to every edge that has no value of its own.
enum class Edge { Left = 0, Top = 1, Right = 2, Bottom = 3, All = 4 };

enum class Unit { Undefined, Point, Percent, Auto };

// A length in points or percent, auto, or nothing set.
struct Value {
  float value = kUndefined;
  Unit unit = Unit::Undefined;

  // A non-finite number gives an undefined value.
  static Value points(float v);
  static Value percent(float v);
  static Value automatic() { return {kUndefined, Unit::Auto}; }
  static Value undefined() { return {}; }

  // Points, or percent of `base`, held within kMaxLength; undefined (NaN)
  // for auto, for nothing set and for a percent of an indefinite base.
  float resolve(float base) const;

  // Auto and undefined values carry no number.
  bool operator==(const Value& o) const {
    return unit == o.unit && (unit == Unit::Undefined || unit == Unit::Auto || value == o.value);
  }
};

inline Value Value::points(float v) { return std::isfinite(v) ? Value{v, Unit::Point} : Value{}; }

inline Value Value::percent(float v) { return std::isfinite(v) ? Value{v, Unit::Percent} : Value{}; }

inline float Value::resolve(float base) const {
  switch (unit) {
    case Unit::Point: return limitLength(value);
    case Unit::Percent:
      return isDefined(base) ? limitLength(double(value) * base / 100.0) : kUndefined;
    default: return kUndefined;
  }
}

struct Style {
  Direction direction = Direction::Column;
  Justify justify = Justify::FlexStart;
  Align alignItems = Align::Stretch;
  float flexGrow = 0;
  float flexShrink = 0;
  // Width / height; undefined when not set.
  float aspectRatio = kUndefined;
  Value width = Value::automatic();
  Value height = Value::automatic();
  Value minWidth, minHeight, maxWidth, maxHeight;
  // Indexed by Edge; an edge's own value wins over All.
  std::array<Value, 5> margin{};
  std::array<Value, 5> padding{};
};

// Resolves one edge of a margin or padding array against the percent base;
// nothing set (or a percent of an indefinite base) counts as 0.
inline float resolveEdge(const std::array<Value, 5>& edges, Edge edge, float base) {
  const Value& own = edges[static_cast<int>(edge)];
  const Value& v = own.unit == Unit::Undefined ? edges[static_cast<int>(Edge::All)] : own;
  const float r = v.resolve(base);
  return isDefined(r) ? r : 0.0f;
}

}  // namespace flex
