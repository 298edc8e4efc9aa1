#pragma once

#include <functional>
#include <string>

#include "platform/app/Url.h"

class WebView;

// Decides whether a web view follows a link.
class NavigationDelegate {
 public:
  enum class Policy { Cancel, Allow };
  virtual ~NavigationDelegate() = default;
  virtual void decidePolicyForNavigation(WebView& webView, const Url& request,
                                         const std::function<void(Policy)>& decisionHandler) = 0;
};

// A page view: navigations are offered to its delegate first; an allowed one
// becomes the page shown. Main thread.
class WebView {
 public:
  // Answers whether the page now shows `url`.
  bool load(const Url& url);
  const std::string& currentUrl() const { return current_; }

  NavigationDelegate* navigationDelegate = nullptr;  // not owned

 private:
  std::string current_;
};
