#include "platform/app/WebView.h"

// Records the URL only when the delegate, if one is set, answers Allow during the call; a delegate
// that never calls the handler leaves the load refused.
bool WebView::load(const Url& url) {
  bool allowed = navigationDelegate == nullptr;
  if (navigationDelegate != nullptr)
    navigationDelegate->decidePolicyForNavigation(*this, url, [&allowed](NavigationDelegate::Policy policy) {
      allowed = policy == NavigationDelegate::Policy::Allow;
    });
  if (allowed) current_ = url.absoluteString();
  return allowed;
}
