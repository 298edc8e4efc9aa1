/*
 * Allows navigation only to about:blank; every other request is cancelled, passed to
 * Application::openURL, and logged.
 */
#include "hosts/ios-app/OpenLinksInSafariDelegate.h"

#include "platform/app/Application.h"
#include "platform/foundation/SystemLog.h"

void OpenLinksInSafariDelegate::decidePolicyForNavigation(WebView&, const Url& request,
                                                          const std::function<void(Policy)>& decisionHandler) {
  if (request.absoluteString() == "about:blank") {
    decisionHandler(Policy::Allow);
    return;
  }
  // The request is cancelled before it is handed on, so the web view itself never loads it.
  decisionHandler(Policy::Cancel);
  Application::openURL(request);
  SystemLog::write(request.absoluteString());
}
