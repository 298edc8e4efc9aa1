// Flexbox layout with any attribute values: the bytes describe a layout tree
// one line at a time, and the pass must end with finite rectangles. A value
// that is not a number where one is expected throws out of the layout's
// constructor (the documented failure), which ends the input.
//
//   root 1000 500        the root layer's width and height
//   available 800 inf    lay the root out in this available size (any
//                        numbers, infinities and NaN included) rather than
//                        in none
//   name values          an attribute of the entry being described
//   (                    a child entry with a layer; `[` one without
//   )                    back to the enclosing entry
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/graphics/Graphics.h"
#include "framework/ui/Layer.h"
#include "framework/ui/flexbox/Layout.h"
#include "framework/ui/flexbox/LayoutNode.h"

namespace {

// Layouts are written in code and nest a handful of levels; deeper input is
// read as siblings.
constexpr int kMaxDepth = 32;

struct Entry {
  Layer* layer = nullptr;
  std::vector<Flexbox::LayoutAttribute> attributes;
  std::vector<Entry> children;
};

Flexbox::LayoutDescription describe(const Entry& e) {
  std::vector<Flexbox::LayoutDescription> children;
  for (const Entry& c : e.children) children.push_back(describe(c));
  return Flexbox::LayoutDescription(e.layer, e.attributes, std::move(children));
}

bool finite(const Layer& l) {
  return std::isfinite(l.x) && std::isfinite(l.y) && std::isfinite(l.width) && std::isfinite(l.height);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Graphics g;
  std::vector<std::unique_ptr<Layer>> layers;
  Layer root(g, "root");
  root.set(0, 0, 1000, 500);
  Entry top;
  bool hasAvailable = false;
  float availableWidth = 0, availableHeight = 0;
  std::vector<Entry*> path{&top};

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string line(text.substr(at, end - at));
    at = end + 1;
    if (line.empty()) continue;
    if (line == "(" || line == "[") {
      if (static_cast<int>(path.size()) > kMaxDepth) continue;
      Entry child;
      if (line == "(") {
        layers.push_back(std::make_unique<Layer>(g, "layer"));
        child.layer = layers.back().get();
      }
      path.back()->children.push_back(std::move(child));
      path.push_back(&path.back()->children.back());
      continue;
    }
    if (line == ")") {
      if (path.size() > 1) path.pop_back();
      continue;
    }
    const std::size_t blank = line.find(' ');
    const std::string name = line.substr(0, blank);
    const std::string values = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    if (name == "root" && path.size() == 1) {
      const char* s = values.c_str();
      char* rest = nullptr;
      root.width = std::strtof(s, &rest);
      root.height = std::strtof(rest, nullptr);
      continue;
    }
    if (name == "available" && path.size() == 1) {
      const char* s = values.c_str();
      char* rest = nullptr;
      availableWidth = std::strtof(s, &rest);
      availableHeight = std::strtof(rest, nullptr);
      hasAvailable = true;
      continue;
    }
    path.back()->attributes.emplace_back(name, values);
  }

  std::vector<Flexbox::LayoutDescription> children;
  for (const Entry& c : top.children) children.push_back(describe(c));
  try {
    Flexbox::Layout layout(&root, top.attributes, children);
    if (hasAvailable) {
      layout.node->calculateLayout(availableWidth, availableHeight);
      for (auto& child : layout.children) child->update(0, 0);
    } else {
      layout.calculate();
    }
  } catch (const std::exception&) {
    return 0;
  }
  for (const auto& layer : layers) {
    if (!finite(*layer)) std::abort();
  }
  return 0;
}
