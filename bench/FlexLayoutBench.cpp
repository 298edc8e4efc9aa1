// Cost of one flexbox pass over trees shaped like the editor's panels, and
// how it grows with nesting depth (content-sized boxes are measured before
// they are placed).

#include <benchmark/benchmark.h>

#include <deque>

#include "platform/layout/FlexNode.h"

namespace {

using flex::Value;

// Nodes live in a deque, whose emplace_back never moves existing elements, so pointers returned by
// add and held as children stay valid as the tree grows.
class Tree {
 public:
  flex::Node* add(flex::Node* parent) {
    flex::Node* n = &nodes_.emplace_back();
    // A null parent makes a root; otherwise the node goes after the parent's last child, keeping
    // insertion order.
    if (parent != nullptr) parent->insertChild(n, parent->childCount());
    return n;
  }

 private:
  std::deque<flex::Node> nodes_;
};

// The editor's wide panel: three columns, nine leaves.
void buildWidePanel(Tree& t, flex::Node* root) {
  root->setWidth(Value::points(1000));
  root->setHeight(Value::points(400));
  root->setDirection(flex::Direction::Row);
  root->setPadding(flex::Edge::Top, Value::points(16));
  flex::Node* left = t.add(root);
  left->setWidth(Value::percent(20));
  left->setHeight(Value::percent(100));
  left->setAlignItems(flex::Align::Center);
  left->setJustifyContent(flex::Justify::SpaceBetween);
  for (int i = 0; i < 3; ++i) {
    flex::Node* label = t.add(left);
    label->setWidth(Value::percent(100));
    label->setHeight(Value::points(20));
    label->setMargin(flex::Edge::Bottom, Value::points(12));
  }
  // A growing spacer between the labels and the bottom row takes the column's leftover space.
  t.add(left)->setFlexGrow(1);
  flex::Node* row = t.add(left);
  row->setDirection(flex::Direction::Row);
  row->setHeight(Value::points(60));
  t.add(row)->setFlexGrow(1);
  t.add(row)->setFlexGrow(1);
  flex::Node* sliders = t.add(root);
  sliders->setWidth(Value::percent(70));
  flex::Node* right = t.add(root);
  right->setWidth(Value::percent(10));
  t.add(right)->setFlexGrow(1);
  t.add(right)->setHeight(Value::points(100));
}

void BM_WidePanel(benchmark::State& state) {
  Tree t;
  flex::Node* root = t.add(nullptr);
  buildWidePanel(t, root);
  for (auto _ : state) {
    // The same unchanged tree is laid out in every iteration. Reading a child's width afterwards
    // keeps the pass from being optimized away.
    root->calculateLayout(flex::kUndefined, flex::kUndefined);
    benchmark::DoNotOptimize(root->child(0)->width());
  }
}
BENCHMARK(BM_WidePanel);

// A chain of content-sized boxes, each holding the next and one fixed leaf.
void BM_ContentSizedNesting(benchmark::State& state) {
  Tree t;
  flex::Node* root = t.add(nullptr);
  root->setAlignItems(flex::Align::FlexStart);
  flex::Node* box = root;
  // Each level adds a 10 by 10 leaf and a nested box, so depth 4 gives nine nodes counting the
  // root. Directions alternate between row and column from level to level.
  for (int depth = 0; depth < state.range(0); ++depth) {
    flex::Node* leaf = t.add(box);
    leaf->setWidth(Value::points(10));
    leaf->setHeight(Value::points(10));
    box = t.add(box);
    box->setDirection(depth % 2 == 0 ? flex::Direction::Row : flex::Direction::Column);
    box->setAlignItems(flex::Align::FlexStart);
  }
  for (auto _ : state) {
    root->calculateLayout(flex::kUndefined, flex::kUndefined);
    benchmark::DoNotOptimize(root->width());
  }
}
// Runs the benchmark at depths 2, 4, 6, 8 and 10.
BENCHMARK(BM_ContentSizedNesting)->DenseRange(2, 10, 2);

}  // namespace

BENCHMARK_MAIN();
