/*
 * Tests AudioUnitParameterTree. Parameters are found by address. When the tree has implementor
 * blocks set, value writes, value reads and string conversion go through them, and host observers
 * hear each value that is set. Without blocks, a parameter keeps its own value and formats it with
 * two decimals.
 */
#include "platform/audiounit/AudioUnitParameterTree.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<AudioUnitParameterTree> twoParameterTree() {
  return AudioUnitParameterTree::createTree(
      {AudioUnitParameterTree::createParameter("a", "A", 0, 0, 1, 0, "", 0, {}),
       AudioUnitParameterTree::createParameter("b", "B", 7, -1, 1, 0, "", 0, {})});
}

}  // namespace

TEST(AudioUnitParameterTree, FindsParametersByAddress) {
  auto tree = twoParameterTree();
  ASSERT_EQ(tree->allParameters().size(), 2u);
  EXPECT_EQ(tree->parameterWithAddress(7)->displayName(), "B");
  EXPECT_EQ(tree->parameterWithAddress(7)->minValue(), -1.0f);
  EXPECT_EQ(tree->parameterWithAddress(1), nullptr);
}

TEST(AudioUnitParameterTree, ValuesGoThroughTheImplementorsBlocks) {
  auto tree = twoParameterTree();
  std::vector<std::pair<std::uint64_t, float>> observed, hosted;
  tree->implementorValueObserver = [&](AudioUnitParameter* p, float v) {
    observed.emplace_back(p->address(), v);
  };
  // The provider answers every read with ten times the address, so address 7 reads 70 whatever was
  // set.
  tree->implementorValueProvider = [](AudioUnitParameter* p) { return p->address() * 10.0f; };
  tree->implementorStringFromValueCallback = [](AudioUnitParameter*, const float* v) {
    // A null value pointer asks for the current value, which this block spells as "current".
    return v ? std::to_string(static_cast<int>(*v)) : std::string("current");
  };
  tree->addParameterObserver([&](std::uint64_t a, float v) { hosted.emplace_back(a, v); });

  tree->parameterWithAddress(7)->setValue(0.25f);
  EXPECT_EQ(observed, (std::vector<std::pair<std::uint64_t, float>>{{7, 0.25f}}));
  // The host observer gets the same address and value that the implementor block got.
  EXPECT_EQ(hosted, observed);
  EXPECT_EQ(tree->parameterWithAddress(7)->value(), 70.0f);
  const float three = 3.0f;
  EXPECT_EQ(tree->parameterWithAddress(0)->stringFromValue(&three), "3");
  EXPECT_EQ(tree->parameterWithAddress(0)->stringFromValue(nullptr), "current");
}

TEST(AudioUnitParameterTree, WithoutBlocksAParameterKeepsItsOwnValue) {
  auto tree = twoParameterTree();
  AudioUnitParameter* a = tree->parameterWithAddress(0);
  a->setValue(0.5f);
  EXPECT_EQ(a->value(), 0.5f);
  EXPECT_EQ(a->stringFromValue(nullptr), "0.50");
  // A parameter that outlives its tree still answers.
  auto kept = tree->allParameters()[0];
  tree.reset();
  // The shared pointer keeps the parameter alive after the tree is released, and it falls back to
  // its own stored value.
  kept->setValue(0.75f);
  EXPECT_EQ(kept->value(), 0.75f);
}
