/*
 * Maps attribute names and text values onto flexbox node settings. Numbers are read without the
 * locale, and a bad number throws out of setAttributes.
 */
#include "framework/ui/flexbox/LayoutNodeCreator.h"

#include <charconv>
#include <stdexcept>
#include <string>

#include "framework/core/Log.h"
#include "framework/ui/flexbox/LayoutBase.h"

namespace Flexbox {

namespace {

using flex::Edge;
using flex::Value;

// The leading decimal number of the text, leading white space skipped, read
// without the locale (a host may use a comma as its decimal mark). Text that
// does not begin with a number throws, as std::stof does.
float number(const std::string& text) {
  const char* first = text.data();
  const char* const last = first + text.size();
  while (first != last && (*first == ' ' || (*first >= '\t' && *first <= '\r'))) ++first;
  // from_chars rejects a leading '+', so one is dropped. "+-5" keeps it and throws as not a number
  // rather than reading -5.
  if (last - first > 1 && first[0] == '+' && first[1] != '-') ++first;
  float value = 0;
  // Reading stops at the first character that is not part of a number, so "50%" reads 50 and
  // "12px" reads 12.
  const auto [end, error] = std::from_chars(first, last, value);
  (void)end;
  if (error == std::errc::invalid_argument) throw std::invalid_argument("not a number: '" + text + "'");
  // What is left is result_out_of_range, for example "1e40", which overflows a float.
  if (error != std::errc()) throw std::out_of_range("number out of range: '" + text + "'");
  return value;
}

Value pointsOrPercent(const std::string& text) {
  const float v = number(text);
  // "50%" gives Value::percent(50), and "50" gives Value::points(50).
  return text.find('%') != std::string::npos ? Value::percent(v) : Value::points(v);
}

Value sizeValue(const std::string& text) {
  // Only lowercase "auto" matches. "Auto" goes to the number reader and throws.
  return text == "auto" ? Value::automatic() : pointsOrPercent(text);
}

// "margin" and "padding" with 1, 2 or 4 values.
template <typename SetEdge>
void setEdges(const std::vector<std::string>& values, SetEdge set) {
  switch (values.size()) {
    case 1: set(Edge::All, pointsOrPercent(values[0])); break;
    case 2: {
      // Both values are read before any edge is set, so a bad second value throws with no edge
      // changed.
      const Value vertical = pointsOrPercent(values[0]);
      const Value horizontal = pointsOrPercent(values[1]);
      set(Edge::Top, vertical);
      set(Edge::Bottom, vertical);
      set(Edge::Left, horizontal);
      set(Edge::Right, horizontal);
      break;
    }
    // Here each value is read as its edge is set, so a bad third value throws after top and right
    // are set.
    case 4:
      set(Edge::Top, pointsOrPercent(values[0]));
      set(Edge::Right, pointsOrPercent(values[1]));
      set(Edge::Bottom, pointsOrPercent(values[2]));
      set(Edge::Left, pointsOrPercent(values[3]));
      break;
    default: break;
  }
}

bool edgeOf(const std::string& suffix, Edge& edge) {
  if (suffix == "top") edge = Edge::Top;
  else if (suffix == "right") edge = Edge::Right;
  else if (suffix == "bottom") edge = Edge::Bottom;
  else if (suffix == "left") edge = Edge::Left;
  else return false;
  return true;
}

// Applies one attribute; false when the name is not known.
bool apply(flex::Node& n, const std::string& name, const std::vector<std::string>& values) {
  if (values.empty()) return true;  // nothing to read; only reachable by editing `values`
  // Most names read only the first value, so "width" with "50% 20" sets 50%.
  const std::string& v = values[0];
  if (name == "width") {
    n.setWidth(sizeValue(v));
  } else if (name == "height") {
    n.setHeight(sizeValue(v));
  } else if (name == "aspect-ratio") {
    n.setAspectRatio(number(v));
  } else if (name == "direction" || name == "flex-direction") {
    // An unknown keyword leaves the direction as it was and still counts as a known name, so
    // nothing is logged.
    if (v == "vertical") n.setDirection(flex::Direction::Column);
    else if (v == "horizontal") n.setDirection(flex::Direction::Row);
  } else if (name == "align" || name == "align-items") {
    if (v == "start") n.setAlignItems(flex::Align::FlexStart);
    else if (v == "center") n.setAlignItems(flex::Align::Center);
    else if (v == "end") n.setAlignItems(flex::Align::FlexEnd);
  } else if (name == "justify") {
    if (v == "start") n.setJustifyContent(flex::Justify::FlexStart);
    else if (v == "center") n.setJustifyContent(flex::Justify::Center);
    else if (v == "end") n.setJustifyContent(flex::Justify::FlexEnd);
    else if (v == "space-between") n.setJustifyContent(flex::Justify::SpaceBetween);
    else if (v == "space-around") n.setJustifyContent(flex::Justify::SpaceAround);
    else if (v == "space-evenly") n.setJustifyContent(flex::Justify::SpaceEvenly);
  } else if (name == "min-width") {
    n.setMinWidth(pointsOrPercent(v));
  } else if (name == "min-height") {
    n.setMinHeight(pointsOrPercent(v));
  } else if (name == "max-width") {
    n.setMaxWidth(pointsOrPercent(v));
  } else if (name == "max-height") {
    n.setMaxHeight(pointsOrPercent(v));
  } else if (name == "grow" || name == "flex-grow") {
    n.setFlexGrow(number(v));
  } else if (name == "shrink" || name == "flex-shrink") {
    n.setFlexShrink(number(v));
  } else if (name == "margin") {
    setEdges(values, [&n](Edge e, Value x) { n.setMargin(e, x); });
  } else if (name == "padding") {
    setEdges(values, [&n](Edge e, Value x) { n.setPadding(e, x); });
  } else {
    Edge edge;
    // rfind at 0 is a prefix test. What follows "margin-" must be one of the four edges, so
    // "margin-start" is logged as unknown.
    if (name.rfind("margin-", 0) == 0 && edgeOf(name.substr(7), edge)) {
      n.setMargin(edge, pointsOrPercent(v));
    } else if (name.rfind("padding-", 0) == 0 && edgeOf(name.substr(8), edge)) {
      n.setPadding(edge, pointsOrPercent(v));
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

// Attributes apply in list order, so a later "margin-top" overrides the top edge set by an earlier
// "margin". A throw partway leaves the earlier attributes applied.
void LayoutNodeCreator::setAttributes(LayoutBase* target, const std::vector<LayoutAttribute>& attributes) {
  for (const LayoutAttribute& attribute : attributes) {
    if (!apply(*target->node, attribute.name, attribute.values)) {
      Log::e() << "ERROR! Layout - No such attribute name! (" << attribute.name << ")";
    }
  }
}

}  // namespace Flexbox
