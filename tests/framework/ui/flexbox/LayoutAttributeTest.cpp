/*
 * Checks how LayoutAttribute turns its argument into a list of value strings. Text is split at
 * each single blank, so a run of blanks or a leading blank yields empty entries. Numbers become
 * text: floating values with six decimals, integers as plain digits, one entry per number given.
 */
#include "framework/ui/flexbox/LayoutAttribute.h"

#include <gtest/gtest.h>

using Flexbox::LayoutAttribute;
using Values = std::vector<std::string>;

TEST(LayoutAttribute, TextSplitsAtEverySingleBlank) {
  struct Case {
    const char* text;
    Values values;
  } cases[] = {
      {"50%", {"50%"}},
      {"10 20", {"10", "20"}},
      {"10  20", {"10", "", "20"}},
      {"1 2 3 4", {"1", "2", "3", "4"}},
      {"", {""}},
      {" auto", {"", "auto"}},
  };
  for (const Case& c : cases) {
    const LayoutAttribute a("margin", c.text);
    EXPECT_EQ(a.name, "margin");
    EXPECT_EQ(a.values, c.values) << '"' << c.text << '"';
    // The same cases go through the std::string constructor, which must split exactly as the
    // C-string one does.
    EXPECT_EQ(LayoutAttribute("margin", std::string(c.text)).values, c.values);
  }
}

TEST(LayoutAttribute, NumbersAreWrittenAsText) {
  EXPECT_EQ(LayoutAttribute("width", 120.0f).values, (Values{"120.000000"}));
  EXPECT_EQ(LayoutAttribute("grow", 0.1).values, (Values{"0.100000"}));
  EXPECT_EQ(LayoutAttribute("height", 12.5f).values, (Values{"12.500000"}));
  EXPECT_EQ(LayoutAttribute("grow", 1).values, (Values{"1"}));
  EXPECT_EQ(LayoutAttribute("margin", -3).values, (Values{"-3"}));
  EXPECT_EQ(LayoutAttribute("padding", 16, 16, 16, 0).values, (Values{"16", "16", "16", "0"}));
  EXPECT_EQ(LayoutAttribute("padding", 0.0f, 24.0f, 0.0f, 1.5f).values,
            (Values{"0.000000", "24.000000", "0.000000", "1.500000"}));
}
