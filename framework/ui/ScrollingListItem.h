#pragma once

#include <string>
#include <utility>

// One entry of a ScrollingList; held by shared pointer, shared between the
// owner's list of entries and the row view that shows it.
struct ScrollingListItem {
  explicit ScrollingListItem(std::string itemText) : text(std::move(itemText)) {}

  std::string text;
};
