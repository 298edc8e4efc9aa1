/*
 * Applies attributes to a LayoutNode that has no layer through LayoutNodeCreator::setAttributes,
 * then reads back the flex style they produce. Sizes parse as auto, percent or points from the
 * first value only, and keywords set direction, alignment and justification. Margin and padding
 * take one, two or four values or a single edge. Unknown names are logged and skipped, while a
 * value that does not start with a number throws std::invalid_argument. Calls on the same node
 * build up, each changing only the fields it names.
 */
#include "framework/ui/flexbox/LayoutNodeCreator.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "framework/ui/flexbox/LayoutNode.h"
#include "support/StreamCapture.h"

using Flexbox::LayoutAttribute;
using Flexbox::LayoutNode;
using Flexbox::LayoutNodeCreator;
using flex::Edge;
using flex::Value;

namespace {

// Returns a reference to the node's live style, so a later call on the same node shows through a
// reference returned earlier.
const flex::Style& styleAfter(LayoutNode& node, const std::vector<LayoutAttribute>& attributes) {
  LayoutNodeCreator::setAttributes(&node, attributes);
  return node.node->style();
}

// Reads one slot of a five-entry edge array, indexed by the Edge's integer value.
Value edge(const std::array<Value, 5>& edges, Edge e) { return edges[static_cast<int>(e)]; }

}  // namespace

TEST(LayoutNodeCreator, SizesInAutoPercentAndPoints) {
  // nullptr: no layer is attached; only the resulting style is examined.
  LayoutNode node(nullptr);
  EXPECT_EQ(styleAfter(node, {{"width", "auto"}}).width, Value::automatic());
  EXPECT_EQ(styleAfter(node, {{"width", "50%"}}).width, Value::percent(50));
  EXPECT_EQ(styleAfter(node, {{"width", 120.0f}}).width, Value::points(120));
  EXPECT_EQ(styleAfter(node, {{"height", "12px"}}).height, Value::points(12));  // text after the number ignored
  EXPECT_EQ(styleAfter(node, {{"height", "auto"}}).height, Value::automatic());
  EXPECT_EQ(styleAfter(node, {{"height", "100%"}}).height, Value::percent(100));
  EXPECT_EQ(styleAfter(node, {{"min-width", "10"}}).minWidth, Value::points(10));
  EXPECT_EQ(styleAfter(node, {{"min-height", "10%"}}).minHeight, Value::percent(10));
  EXPECT_EQ(styleAfter(node, {{"max-width", "5%"}}).maxWidth, Value::percent(5));
  EXPECT_EQ(styleAfter(node, {{"max-height", 7}}).maxHeight, Value::points(7));
  // Percent wherever the sign stands; only the first value is read.
  EXPECT_EQ(styleAfter(node, {{"width", "30 %"}}).width, Value::points(30));
  EXPECT_EQ(styleAfter(node, {{"width", "30 40%"}}).width, Value::points(30));
  // The number is read up to the '%', giving 3, and the sign anywhere in the value makes it a
  // percent despite the trailing digit.
  EXPECT_EQ(styleAfter(node, {{"width", "3%0"}}).width, Value::percent(3));
}

TEST(LayoutNodeCreator, KeywordsForDirectionAlignAndJustify) {
  LayoutNode node(nullptr);
  // direction and flex-direction are aliases: horizontal maps to Row, vertical to Column.
  EXPECT_EQ(styleAfter(node, {{"direction", "horizontal"}}).direction, flex::Direction::Row);
  EXPECT_EQ(styleAfter(node, {{"flex-direction", "vertical"}}).direction, flex::Direction::Column);
  // align and align-items are aliases; start and end map to FlexStart and FlexEnd.
  EXPECT_EQ(styleAfter(node, {{"align", "start"}}).alignItems, flex::Align::FlexStart);
  EXPECT_EQ(styleAfter(node, {{"align-items", "center"}}).alignItems, flex::Align::Center);
  EXPECT_EQ(styleAfter(node, {{"align", "end"}}).alignItems, flex::Align::FlexEnd);
  const std::pair<const char*, flex::Justify> justify[] = {
      {"start", flex::Justify::FlexStart},          {"center", flex::Justify::Center},
      {"end", flex::Justify::FlexEnd},              {"space-between", flex::Justify::SpaceBetween},
      {"space-around", flex::Justify::SpaceAround}, {"space-evenly", flex::Justify::SpaceEvenly},
  };
  // Every keyword is applied to the same node, so each check also shows the previous value was
  // replaced.
  for (const auto& [text, value] : justify) {
    EXPECT_EQ(styleAfter(node, {{"justify", text}}).justify, value) << text;
  }

  // Unknown keywords change nothing and log nothing.
  LayoutNode other(nullptr);
  testsupport::LogCapture capture;
  // Attributes apply in order. 'row', 'stretch' and 'Center' are not accepted (matching is case
  // sensitive), so the earlier horizontal, center and end remain in force.
  const flex::Style& s = styleAfter(other, {{"direction", "horizontal"}, {"direction", "row"},
                                            {"align", "center"}, {"align", "stretch"},
                                            {"justify", "end"}, {"justify", "Center"}});
  EXPECT_EQ(s.direction, flex::Direction::Row);
  EXPECT_EQ(s.alignItems, flex::Align::Center);
  EXPECT_EQ(s.justify, flex::Justify::FlexEnd);
  EXPECT_EQ(capture.text(), "");
}

TEST(LayoutNodeCreator, GrowShrinkAndAspectRatio) {
  LayoutNode node(nullptr);
  // Grow, shrink and aspect ratio take a plain number, whether given as text or as a number.
  const flex::Style& s = styleAfter(node, {{"grow", "1"}, {"shrink", 0.5}, {"aspect-ratio", "1.5"}});
  EXPECT_EQ(s.flexGrow, 1);
  EXPECT_EQ(s.flexShrink, 0.5f);
  EXPECT_EQ(s.aspectRatio, 1.5f);
  // The returned reference is ignored; s still refers to this node's style and sees the new
  // values. 0.1 goes through the text '0.100000', so grow is compared within float tolerance.
  styleAfter(node, {{"flex-grow", 0.1}, {"flex-shrink", 2}});
  EXPECT_FLOAT_EQ(s.flexGrow, 0.1f);
  EXPECT_EQ(s.flexShrink, 2);
}

TEST(LayoutNodeCreator, MarginAndPaddingForms) {
  // Undefined marks an edge that no attribute set.
  const Value u = Value::undefined();
  struct Case {
    LayoutAttribute attribute;
    Value left, top, right, bottom, all;
  } cases[] = {
      {{"margin", "10 20"}, Value::points(20), Value::points(10), Value::points(20), Value::points(10), u},
      {{"margin", "1 2 3 4"}, Value::points(4), Value::points(1), Value::points(2), Value::points(3), u},
      {{"margin", "7%"}, u, u, u, u, Value::percent(7)},
      {{"margin", "1 2 3"}, u, u, u, u, u},
      {{"margin", "10  20"}, u, u, u, u, u},  // two blanks: three values
      {{"margin", "1 2 3 4 5"}, u, u, u, u, u},
      {{"margin-top", "3"}, u, Value::points(3), u, u, u},
      {{"margin-right", "4%"}, u, u, Value::percent(4), u, u},
      {{"margin-bottom", 5}, u, u, u, Value::points(5), u},
      {{"margin-left", 6.0f}, Value::points(6), u, u, u, u},
  };
  // Two values put the first on top and bottom and the second on left and right. Four go top,
  // right, bottom, left. One value goes to All only. Three values, five values, or an empty middle
  // value from a double blank leave every edge undefined.
  for (const Case& c : cases) {
    // The trace carries the name and the value count because several cases share a name.
    SCOPED_TRACE(c.attribute.name + " " + std::to_string(c.attribute.values.size()));
    for (bool padding : {false, true}) {
      // Each case runs twice: once as written, and once with the six-character 'margin' prefix
      // replaced, so margin-top becomes padding-top.
      LayoutAttribute a = c.attribute;
      if (padding) a.name.replace(0, 6, "padding");
      // A fresh node for each run keeps edges set by an earlier case from leaking into this one.
      LayoutNode node(nullptr);
      const flex::Style& s = styleAfter(node, {a});
      const auto& edges = padding ? s.padding : s.margin;
      EXPECT_EQ(edge(edges, Edge::Left), c.left) << a.name;
      EXPECT_EQ(edge(edges, Edge::Top), c.top) << a.name;
      EXPECT_EQ(edge(edges, Edge::Right), c.right) << a.name;
      EXPECT_EQ(edge(edges, Edge::Bottom), c.bottom) << a.name;
      EXPECT_EQ(edge(edges, Edge::All), c.all) << a.name;
    }
  }
  LayoutNode node(nullptr);
  EXPECT_EQ(edge(styleAfter(node, {{"padding", "5%"}}).padding, Edge::All), Value::percent(5));
}

TEST(LayoutNodeCreator, AnUnknownNameIsLoggedAndSkipped) {
  LayoutNode node(nullptr);
  testsupport::LogCapture capture;
  // 'Width' differs from 'width' only in case and is still unknown; the valid width between the
  // two unknown names is applied regardless.
  const flex::Style& s = styleAfter(node, {{"colour", "red"}, {"width", "40"}, {"Width", "50"}});
  // One error line per unknown name, in the order the names were given.
  EXPECT_EQ(capture.text(),
            "[error] ERROR! Layout - No such attribute name! (colour)\n"
            "[error] ERROR! Layout - No such attribute name! (Width)\n");
  EXPECT_EQ(s.width, Value::points(40));
}

TEST(LayoutNodeCreator, AValueThatIsNotANumberThrows) {
  LayoutNode node(nullptr);
  // Text without a leading number throws, and so does an empty value.
  EXPECT_THROW(styleAfter(node, {{"width", "wide"}}), std::invalid_argument);
  EXPECT_THROW(styleAfter(node, {{"grow", ""}}), std::invalid_argument);
  // Every margin value is converted, so a bad second value also throws.
  EXPECT_THROW(styleAfter(node, {{"margin", "1 x"}}), std::invalid_argument);
  // Leading blanks inside one value are skipped by the conversion.
  LayoutAttribute padded("width", "0");
  // The value is set directly because the constructor would split at the blank and give an empty
  // first value.
  padded.values = {" 12"};
  EXPECT_EQ(styleAfter(node, {padded}).width, Value::points(12));
}
