#include "platform/audiounit/AUHostView.h"

#include <gtest/gtest.h>

#include "platform/app/GLView.h"

TEST(AUHostView, ListsEachSubviewOnceFrontmostLast) {
  AUHostView view;
  GLView a;
  GLView b;
  view.addSubview(&a);
  view.addSubview(&b);
  view.addSubview(&a);  // moved to the front, not listed twice
  view.addSubview(nullptr);
  ASSERT_EQ(view.subviews().size(), 2u);
  EXPECT_EQ(view.subviews()[0], &b);
  EXPECT_EQ(view.subviews()[1], &a);
  view.removeAllSubviews();
  EXPECT_TRUE(view.subviews().empty());
  EXPECT_EQ(view.window(), nullptr);  // not shown until the host places it
}
