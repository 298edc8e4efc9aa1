#pragma once

#include "platform/app/WebView.h"

// Keeps a web view on its own blank page and sends every other link to the
// desktop's browser. Main thread.
class OpenLinksInSafariDelegate : public NavigationDelegate {
 public:
  void decidePolicyForNavigation(WebView& webView, const Url& request,
                                 const std::function<void(Policy)>& decisionHandler) override;
};
